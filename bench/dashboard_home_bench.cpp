// The dashboard home over a real encrypted store of 10,000 documents (7,000 bills with their OCR
// text and parsed fields, 3,000 EOBs) and 10,000 findings: the figures asked for until they have
// arrived on the window's thread, the ids behind the heaviest figure, and the home's first paint
// once the figures are there (built, laid out and painted in a 1280 x 820 window).
#include "database/app_database.h"
#include "database/tables.h"
#include "design_system/app_theme.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "services/app/theme_service.h"
#include "services/home/home_summary_service.h"
#include "services/security/keychain_service.h"
#include "ui/home/dashboard_home.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

// The store holds 7,000 bills and 3,000 EOBs (10,000 documents) and 10,000 findings.
constexpr int kBills = 7000;
constexpr int kEobs = 3000;
constexpr int kFlags = 10000;
// Finding i takes type i % 5, so each of the five types gets 2,000 findings.
const char *const kTypes[] = {"MISSING_EOB", "EOB_MISMATCH", "DUPLICATE", "DOUBLE_CHARGE", "UNBUNDLING_SUSPECT"};

// Wraps a QFuture<void> in a task so that QCoro::waitFor can drive it to completion.
QCoro::Task<void> finished(QFuture<void> future)
{
    co_await future;
}

// About what a scanned page gives: the OCR text is most of a row.
QString pageText(int i)
{
    // Thirty lines per page; the dollar figure cycles from 100 to 499 with the row and line.
    QString text;
    for (int line = 0; line < 30; ++line)
        text += QStringLiteral("Line %1 of statement %2: office visit 99213 established patient $%3.00\n")
                    .arg(line)
                    .arg(i)
                    .arg(100 + (i + line) % 400);
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    KeychainService keychain {credentials};
    std::unique_ptr<AppDatabase> db;

    // Everything goes in one transaction, and the constructor returns only after it has committed.
    Fixture()
    {
        const QString root = dir.path();
        db = std::make_unique<AppDatabase>(AppDatabaseOptions {{}, [root] { return root; }, &keychain});
        QFuture<void> filled = db->transaction([](SqlConnection &c) {
            const QDate first(2023, 1, 1);
            for (int i = 0; i < kBills; ++i) {
                // Dates repeat every 700 bills across the 700 days from 2023-01-01.
                const QDate day = first.addDays(i % 700);
                BillsLocalCompanion row;
                row.visitDateFull = day.toString(Qt::ISODate);
                // Every ninth bill (i = 0, 9, 18, …, 778 of them) has no provider.
                row.provider = i % 9 == 0 ? std::optional<QString>()
                                          : std::optional<QString>(QStringLiteral("Riverside Clinic"));
                row.amountCents = qint64(10000 + i % 5000);
                row.codes = QStringLiteral("99213, 36415");
                row.sourcePath = QStringLiteral("/vault/bills/statement-%1.pdf").arg(i);
                row.rawText = pageText(i);
                // %1 is the amount, %2 the detected date, %3 the amount due, and %4 adds "notRead"
                // for every 50th bill, 140 in all.
                row.parsedFieldsJson = QStringLiteral(
                    R"({"provider":"Riverside Clinic","codeType":"CPT","codes":"99213, 36415",)"
                    R"("amountCents":%1,"detectedDate":"%2T00:00:00.000","description":"Office visit",)"
                    R"("visitName":null,"amountDueCents":%3%4})")
                                           .arg(10000 + i % 5000)
                                           .arg(day.toString(Qt::ISODate))
                                           .arg(2000 + i % 3000)
                                           .arg(i % 50 == 0 ? QStringLiteral(R"(,"notRead":true)") : QString());
                // Imports are five minutes apart, starting at 08:00 on the first day.
                row.importedAt = QDateTime(first, QTime(8, 0)).addSecs(qint64(i) * 300);
                Tables::insertBill(c, row);
            }
            for (int i = 0; i < kEobs; ++i) {
                // Steps of seven days, wrapped at 700, spread the EOBs over the bills' dates.
                const QDate day = first.addDays((i * 7) % 700);
                EobsLocalCompanion row;
                row.visitDateFull = day.toString(Qt::ISODate);
                row.rawText = pageText(i);
                // QString::arg fills every copy of the lowest-numbered marker, so both %3 places
                // get the same patient share. totalAmount is in dollars, while billed is in cents.
                row.structuredLinesJson = QStringLiteral(
                    R"({"provider":"Riverside Clinic","totalAmount":%1,"lines":[{"payer":"Acme Health",)"
                    R"("date":"%2","allowed":9000,"paid":7000,"patient_responsibility":%3,"code":"99213",)"
                    R"("description":"Office visit","billed":%4}],"payer":"Acme Health",)"
                    R"("patientResponsibility":%3})")
                                              .arg(double(10000 + i % 5000) / 100.0)
                                              .arg(day.toString(Qt::ISODate))
                                              .arg(1500 + i % 2000)
                                              .arg(10000 + i % 5000);
                row.sourcePath = QStringLiteral("/vault/eobs/eob-%1.pdf").arg(i);
                // EOB imports are 700 seconds apart from 09:00.
                row.importedAt = QDateTime(first, QTime(9, 0)).addSecs(qint64(i) * 700);
                Tables::insertEob(c, row);
            }
            for (int i = 0; i < kFlags; ++i) {
                FlagsLocalCompanion row;
                // billId cycles from 1 to 7000, so findings 7000 to 9999 wrap onto ids 1 to 3000.
                // Those bills get two findings each; the rest get one.
                row.billId = qint64(1 + i % kBills);
                row.flagType = QString::fromLatin1(kTypes[i % 5]);
                row.score = 0.5;
                row.detailsJson = QStringLiteral(R"({"reason":"finding %1"})").arg(i);
                Tables::insertFlag(c, row);
            }
            for (int i = 0; i < 50; ++i) {
                // Fifty audit runs one day apart from 2024-03-01, each four seconds long and each
                // reporting 10,000 flags.
                AuditRunsLocalCompanion run;
                const QDateTime started = QDateTime(QDate(2024, 3, 1), QTime(8, 0)).addDays(i);
                run.startedAt = started;
                run.completedAt = started.addSecs(4);
                run.totalFlagsFound = kFlags;
                run.stageSummary = QStringLiteral(R"({"totalFlags":10000})");
                Tables::insertAuditRun(c, run);
            }
        });
        QCoro::waitFor(finished(filled));
    }
    static Fixture &get()
    {
        // A function-local static: the store is built and filled on the first call only and shared
        // by all three benchmarks, so the fill is never timed.
        static Fixture f;
        return f;
    }
};

/// Request to arrival: the figures read on the store's worker and handed back to this thread.
void BM_FiguresArrive(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    HomeSummaryService service(f.db.get());
    HomeSummary s;
    // Each iteration is a full load; s keeps the last one for the counters.
    for (auto _ : state)
        s = QCoro::waitFor(service.load());
    state.counters["documents"] = double(s.documents());
    state.counters["findings"] = double(s.totalFindings);
    state.counters["without_eob"] = double(s.figures.billsWithoutEob);
}
BENCHMARK(BM_FiguresArrive)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The documents behind the heaviest figure, for My items' focus.
void BM_IdsOfBillsWithoutEob(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    HomeSummaryService service(f.db.get());
    qsizetype n = 0;
    for (auto _ : state)
        n = QCoro::waitFor(service.itemIds(HomeFocus::billsWithoutEob)).size();
    state.counters["ids"] = double(n);
}
BENCHMARK(BM_IdsOfBillsWithoutEob)->Unit(benchmark::kMillisecond)->Iterations(10);

/// From the figures' arrival to the home painted: made, filled, laid out and painted.
void BM_FirstPaintAfterArrival(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    HomeSummaryService service(f.db.get());
    // Loaded once before the loop, so the timed part is building and painting only.
    const HomeSummary summary = QCoro::waitFor(service.load());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    window.resize(1280, 820);
    window.show();
    // The window is shown and its pending events handled before timing, so the first iteration
    // does not pay for showing the window.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // A new home on each iteration; setWidget hands it to the scroll area.
        auto *home = new DashboardHome(service, AppTheme::isDark());
        home->setSummary(summary);
        scroll->setWidget(home);
        // repaint() paints at once rather than queuing an update, so the paint falls inside the
        // timed part.
        window.repaint();
        state.PauseTiming();
        // takeWidget returns ownership so the home can be deleted; the events that follow are
        // handled untimed.
        delete scroll->takeWidget();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintAfterArrival)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept; otherwise widgets draw offscreen with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The light theme is applied once, before any widget is made.
    AppTheme::apply(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
