/*
 * Times ParsingService::parse over synthetic text: realistic bill pages repeated to about 60 KB
 * and 1 MB, and three 1 MB inputs made of random letters and spaces, random digits, or one short
 * word pattern repeated. Every benchmark builds its text once, outside the timed loop, and hands
 * it to runParse, which parses it once per iteration and reports throughput as bytes of UTF-16
 * characters.
 */
#include "services/parsing/parsing_service.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QString>

namespace {

// One page of a typical OCR'd itemised bill (about 3 KB).
QString billPage(int page)
{
    // Both %1 markers take the same page number, and ocrText cycles that number from 1 to 20 to
    // match the "of 20" in the header.
    QString text = QStringLiteral("Springfield General Hospital\n"
                                  "1200 Evergreen Terrace, Springfield, IL 62704\n"
                                  "Patient Statement                        Page %1 of 20\n"
                                  "Account No: 4471-0093-%1     Statement Date: 04/02/2024\n"
                                  "Patient: Jane Q Public       DOB: 07/14/1981\n"
                                  "Guarantor: Jane Q Public     Insurance: Acme Health Plan PPO\n\n"
                                  "Date of service: 03/15/24\n"
                                  "Attending: Dr. Helen Marsh, MD\n\n")
                       .arg(page);
    const char *lines[] = {
        "03/15/24  99213  Office visit, established patient, low complexity      $185.00",
        "03/15/24  80053  Comprehensive metabolic panel (lab work)                $62.40",
        "03/15/24  85025  Complete blood count with differential                 $38.75",
        "03/15/24  J1885  Injection, ketorolac tromethamine, per 15 mg           $24.10",
        "03/15/24  71046  X-ray chest, 2 views                                  $148.00",
        "03/15/24  93000  Electrocardiogram, routine, with interpretation        $96.30",
        "03/15/24  36415  Routine venipuncture                                   $18.00",
        "03/15/24  G0008  Administration of influenza virus vaccine              $31.25",
    };
    // The eight charge lines are repeated three times, giving 24 charge lines per page.
    for (int i = 0; i < 3; ++i)
        for (const char *line : lines)
            text += QString::fromLatin1(line) + QLatin1Char('\n');
    // Each page ends in a form feed, which separates pages in the joined text.
    text += QStringLiteral("\nSubtotal charges                                                  $1,811.40\n"
                           "Insurance payments                                               -$1,204.16\n"
                           "Adjustments                                                        -$310.00\n"
                           "Patient responsibility                                              $297.24\n\n"
                           "Questions about your bill? Call 1-800-555-0199, Monday to Friday 8 am - 5 pm.\n"
                           "Please detach and return the lower portion with your payment.\n"
                           "Thank you for choosing Springfield General Hospital for your care.\n\f\n");
    return text;
}

QString ocrText(qsizetype targetSize)
{
    QString text;
    // Whole pages are appended until the text reaches targetSize, and truncate then cuts the last
    // page part-way; page 21 maps back to page 1 through (page - 1) % 20 + 1.
    for (int page = 1; text.size() < targetSize; ++page)
        text += billPage((page - 1) % 20 + 1);
    text.truncate(targetSize);
    return text;
}

void runParse(benchmark::State &state, const QString &text)
{
    // The service is built once before the loop, so its construction is not timed.
    const ParsingService service;
    for (auto _ : state) {
        ParsedFields fields = service.parse(text);
        benchmark::DoNotOptimize(fields);
    }
    // Bytes are iterations times characters times 2: one iteration over 1,048,576 characters
    // counts 2 MiB.
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

void BM_Parse60KbOf20Pages(benchmark::State &state)
{
    runParse(state, ocrText(60 * 1024));
}
void BM_Parse1MbText(benchmark::State &state)
{
    runParse(state, ocrText(1024 * 1024));
}

// Hostile inputs of 1 MB: for information, they must stay bounded.
void BM_Parse1MbLettersAndSpaces(benchmark::State &state)
{
    QString text(1 << 20, Qt::Uninitialized);
    // A fixed seed gives the same text on every run, so timings can be compared between runs.
    QRandomGenerator rng(7);
    for (QChar &c : text) {
        // r runs from 0 to 59: 0 to 25 map to lowercase, 26 to 51 to uppercase, and 52 to 59 to a
        // space, so about 8 characters in 60 are spaces.
        const quint32 r = rng.bounded(60u);
        c = r < 26 ? QChar(u'a' + r) : r < 52 ? QChar(u'A' + r - 26) : QChar(u' ');
    }
    runParse(state, text);
}
void BM_Parse1MbDigits(benchmark::State &state)
{
    QString text(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (QChar &c : text)
        c = QChar(u'0' + rng.bounded(10u));
    runParse(state, text);
}
void BM_Parse1MbDoctorWords(benchmark::State &state)
{
    // (1 << 20) / 6 is 174,762 repeats of six characters, which is 1,048,572 characters, just
    // under 1 MiB.
    runParse(state, QStringLiteral("Dr Ab ").repeated((1 << 20) / 6));
}

} // namespace

BENCHMARK(BM_Parse60KbOf20Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse1MbText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse1MbLettersAndSpaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse1MbDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse1MbDoctorWords)->Unit(benchmark::kMillisecond);
// BENCHMARK_MAIN supplies main, so this file creates no Qt application object.
BENCHMARK_MAIN();
