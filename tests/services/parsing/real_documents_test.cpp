// The reading of whole documents as Tesseract gives them back: every document of
// tests/data/real_documents (made by tests/tools/make_real_documents.py) is recognised by the real
// Tesseract, its text and word boxes from the same run, and every field its truth file lists is
// checked against what the readers make of it. A field the truth leaves out must come out empty.

#include "harness/memory_key_value_store.h"
#include "models/page_words.h"
#include "platform/qprocess_runner.h"
#include "services/ocr/ocr_service.h"
#include "services/parsing/document_kind_recognizer.h"
#include "services/parsing/document_reader.h"
#include "services/parsing/eob_field_extractor.h"
#include "services/parsing/layout_reader.h"
#include "services/parsing/parsing_service.h"
#include "services/parsing/total_suggester.h"
#include "services/task_wait.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>

namespace {

using Json = nlohmann::json;

QString dataDir()
{
    return QStringLiteral(TALLYWICK_TEST_FIXTURES "/real_documents");
}

struct Recognised {
    QString text;
    QList<PageWords> pages;
};

// One Tesseract run per document with the options the program uses, writing the text and the
// word table together.
Recognised recognise(const QString &image)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("out"));
    QProcess p;
    p.start(QStringLiteral("tesseract"),
        {image, base, QStringLiteral("-l"), QStringLiteral("eng"), QStringLiteral("--psm"), QStringLiteral("3"),
            QStringLiteral("txt"), QStringLiteral("tsv")});
    EXPECT_TRUE(p.waitForFinished(300000)) << image.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile text(base + QStringLiteral(".txt"));
    QFile tsv(base + QStringLiteral(".tsv"));
    EXPECT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(tsv.open(QIODevice::ReadOnly));
    // Tesseract ends each page with a form feed; the program's own text joins pages with lines.
    QString t = QString::fromUtf8(text.readAll());
    t.replace(QChar(u'\f'), QLatin1Char('\n'));
    return {t, PageWords::fromTesseractTsv(QString::fromUtf8(tsv.readAll()))};
}

// What a reader made of a document, in the truth file's terms.
struct Reading {
    QString kind;
    std::optional<QString> provider;
    std::optional<QDate> serviceDate;
    std::optional<qint64> billed, allowed, planPaid, patientShare, amountDue, total;
    QList<EobLine> lines;
    std::optional<QString> claimStatus, remark;
    std::optional<QDate> appealDeadline;
};

// The text alone (withWords false), or the text with the word boxes of the same run.
Reading readDocument(const Recognised &r, bool withWords)
{
    Reading out;
    const QList<PageWords> pages = withWords ? r.pages : QList<PageWords>();
    const DocumentKind kind = DocumentKindRecognizer().recognise(withWords ? LayoutReader::text(pages) : r.text);
    out.kind = DocumentKinds::name(kind);
    if (kind == DocumentKind::Eob) {
        const EobFields f = EobFieldExtractor().extract(r.text, pages);
        out.provider = f.provider;
        out.serviceDate = f.serviceDate;
        out.billed = f.amountBilledCents;
        out.allowed = f.allowedCents;
        out.planPaid = f.planPaidCents;
        out.patientShare = f.patientResponsibilityCents;
        out.lines = f.lines;
        out.claimStatus = f.claimStatus;
        out.remark = f.remark;
        out.appealDeadline = f.appealDeadline;
    } else {
        const ParsedFields p = withWords ? ParsingService().parse(r.text, pages) : ParsingService().parse(r.text);
        out.provider = p.provider();
        if (p.detectedDate())
            out.serviceDate = p.detectedDate()->date();
        out.amountDue = p.amountDueCents();
        if (!out.amountDue) {
            // Before bills carried their amount due, the suggestion was what a user saw of it.
            if (const auto s = TotalSuggester::suggest(r.text))
                out.amountDue = s->totalCents;
        }
    }
    if (const auto s = TotalSuggester::suggest(r.text, pages))
        out.total = s->totalCents;
    return out;
}

std::optional<qint64> cents(const Json &j, const char *key)
{
    if (!j.contains(key))
        return std::nullopt;
    return j[key].get<qint64>();
}

std::optional<QDate> date(const Json &j, const char *key)
{
    if (!j.contains(key))
        return std::nullopt;
    return QDate::fromString(QString::fromStdString(j[key].get<std::string>()), Qt::ISODate);
}

QString normalName(const QString &name)
{
    QString n = name.simplified().toLower();
    while (!n.isEmpty() && QStringLiteral(".,;:").contains(n.back()))
        n.chop(1);
    return n;
}

template <typename T> QString shown(const std::optional<T> &v)
{
    if (!v)
        return QStringLiteral("none");
    if constexpr (std::is_same_v<T, QDate>)
        return v->toString(Qt::ISODate);
    else if constexpr (std::is_same_v<T, QString>)
        return *v;
    else
        return QString::number(*v);
}

// Counts the printed fields read right and lists what went wrong.
struct Score {
    int right = 0;
    int printed = 0;
    QStringList wrong;

    template <typename T>
    void check(const QString &field, const std::optional<T> &expected, const std::optional<T> &got)
    {
        if (!expected) {
            if (got)
                wrong << field + QStringLiteral(": not printed, read ") + shown(got);
            return;
        }
        ++printed;
        if (expected == got)
            ++right;
        else
            wrong << field + QStringLiteral(": expected ") + shown(expected) + QStringLiteral(", read ") + shown(got);
    }
    void checkName(const QString &field, const std::optional<QString> &expected, const std::optional<QString> &got)
    {
        check(field, expected ? std::optional(normalName(*expected)) : std::nullopt,
            got ? std::optional(normalName(*got)) : std::nullopt);
    }
};

Score score(const Json &truth, const Reading &r)
{
    Score s;
    const QString kind = QString::fromStdString(truth["kind"].get<std::string>());
    // A receipt is stored as a bill.
    s.check(QStringLiteral("kind"), std::optional(kind == QLatin1String("eob") ? kind : QStringLiteral("bill")),
        std::optional(r.kind));
    if (kind == QLatin1String("receipt")) {
        s.check(QStringLiteral("total"), cents(truth, "totalCents"), r.total);
        return s;
    }
    const auto provider = truth.contains("provider")
        ? std::optional(QString::fromStdString(truth["provider"].get<std::string>()))
        : std::nullopt;
    s.checkName(QStringLiteral("provider"), provider, r.provider);
    s.check(QStringLiteral("serviceDate"), date(truth, "serviceDate"), r.serviceDate);
    if (kind == QLatin1String("bill")) {
        s.check(QStringLiteral("amountDue"), cents(truth, "amountDueCents"), r.amountDue);
        return s;
    }
    s.check(QStringLiteral("billed"), cents(truth, "billedCents"), r.billed);
    s.check(QStringLiteral("allowed"), cents(truth, "allowedCents"), r.allowed);
    s.check(QStringLiteral("planPaid"), cents(truth, "planPaidCents"), r.planPaid);
    s.check(QStringLiteral("patientShare"), cents(truth, "patientShareCents"), r.patientShare);
    if (truth.contains("claimStatus"))
        s.check(QStringLiteral("claimStatus"),
            std::optional(QString::fromStdString(truth["claimStatus"].get<std::string>())), r.claimStatus);
    if (truth.contains("appealDeadline"))
        s.check(QStringLiteral("appealDeadline"), date(truth, "appealDeadline"), r.appealDeadline);
    const Json &lines = truth["lines"];
    for (size_t i = 0; i < lines.size(); ++i) {
        const Json &t = lines[i];
        const QString at = QStringLiteral("line %1 ").arg(i + 1);
        const EobLine got = qsizetype(i) < r.lines.size() ? r.lines[qsizetype(i)] : EobLine();
        const auto code
            = t.contains("code") ? std::optional(QString::fromStdString(t["code"].get<std::string>())) : std::nullopt;
        s.check(at + QStringLiteral("code"), code, got.code);
        s.check(at + QStringLiteral("date"), date(t, "date"), got.date);
        s.check(at + QStringLiteral("billed"), cents(t, "billedCents"), got.billedCents);
        s.check(at + QStringLiteral("allowed"), cents(t, "allowedCents"), got.allowedCents);
        s.check(at + QStringLiteral("planPaid"), cents(t, "planPaidCents"), got.paidCents);
        s.check(at + QStringLiteral("patientShare"), cents(t, "patientShareCents"), got.patientResponsibilityCents);
    }
    for (qsizetype i = qsizetype(lines.size()); i < r.lines.size(); ++i)
        s.wrong << QStringLiteral("line %1: not printed, read one").arg(i + 1);
    return s;
}

struct Document {
    QString name;
    QString image;
    Json truth;
};

QList<Document> corpus()
{
    QList<Document> docs;
    const QDir dir(dataDir());
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        Json truth = Json::parse(f.readAll().toStdString());
        docs.append({name.chopped(5), dir.filePath(QString::fromStdString(truth["file"].get<std::string>())), truth});
    }
    return docs;
}

TEST(RealDocuments, EveryPrintedFieldIsReadRight)
{
    const QList<Document> docs = corpus();
    ASSERT_GE(docs.size(), 15) << dataDir().toStdString();
    int textRight = 0, wordsRight = 0, printed = 0, receipts = 0, textTotals = 0, wordsTotals = 0;
    for (const Document &d : docs) {
        SCOPED_TRACE(d.name.toStdString());
        if (d.truth.value("needsOrientation", false) || d.truth["kind"] == "unreadable")
            continue; // a turned page is for the program's recognition to right first; see below
        const Recognised r = recognise(d.image);
        const Score text = score(d.truth, readDocument(r, false));
        const Score words = score(d.truth, readDocument(r, true));
        textRight += text.right;
        wordsRight += words.right;
        printed += words.printed;
        if (d.truth["kind"] == "receipt") {
            ++receipts;
            textTotals += text.right == text.printed;
            wordsTotals += words.right == words.printed;
        }
        std::cout << d.name.toStdString() << ": text only " << text.right << "/" << text.printed << ", with words "
                  << words.right << "/" << words.printed << "\n";
        // Fields the truth marks as beyond what a plain recognition of the page gives back (the
        // figure is missing from or misread in Tesseract's own output) are counted, not required.
        QStringList limits;
        for (const auto &f : d.truth.value("ocrLimits", Json::object()).value("fields", Json::array()))
            limits << QString::fromStdString(f.get<std::string>());
        QStringList required;
        for (const QString &w : words.wrong) {
            const bool limited = std::any_of(
                limits.cbegin(), limits.cend(), [&](const QString &f) { return w.startsWith(f + QLatin1Char(':')); });
            std::cout << "    " << w.toStdString() << (limited ? " (beyond the plain recognition)" : "") << "\n";
            if (!limited)
                required << w;
        }
        EXPECT_TRUE(required.isEmpty()) << required.join(QStringLiteral("; ")).toStdString();
    }
    std::cout << "printed fields right: text only " << textRight << " of " << printed << ", with words " << wordsRight
              << " of " << printed << "\nreceipt totals right: text only " << textTotals << " of " << receipts
              << ", with words " << wordsTotals << " of " << receipts << "\n";
}

// The same set as the program reads it at import: its own recognition (pages enlarged when
// scanned coarsely, turned upright, read once more when a column of figures came apart from its
// labels), then the readers on the text and words it gives. Here every printed field must come out
// right, the coarse and turned pages included; a page that cannot be read is marked so and gives
// no field at all.
TEST(RealDocuments, TheProgramsOwnRecognitionReadsEveryPrintedField)
{
    const QList<Document> docs = corpus();
    auto runner = ProcessRunner::system();
    OcrService ocr(PrefsService(std::make_shared<MemoryKeyValueStore>()),
        TesseractBundler(QStringLiteral(TALLYWICK_BUILD_ASSET_DIR), runner), runner);
    waitForTask(ocr.initialize());
    int right = 0, printed = 0, unreadable = 0;
    for (const Document &d : docs) {
        SCOPED_TRACE(d.name.toStdString());
        const RecognizedDocument document = waitForTask(ocr.extractDocument(d.image));
        if (d.truth["kind"] == "unreadable") {
            ++unreadable;
            EXPECT_TRUE(document.notRead);
            const DocumentReader::Reading reading = DocumentReader().read(document);
            EXPECT_TRUE(reading.fields.isNotRead());
            EXPECT_FALSE(reading.fields.amountCents().has_value());
            EXPECT_FALSE(reading.fields.provider().has_value());
            EXPECT_FALSE(reading.fields.codes().has_value());
            EXPECT_FALSE(reading.fields.detectedDate().has_value());
            continue;
        }
        EXPECT_FALSE(document.notRead);
        const Score s = score(d.truth, readDocument({document.text, document.pages}, true));
        right += s.right;
        printed += s.printed;
        std::cout << d.name.toStdString() << ": " << s.right << "/" << s.printed << "\n";
        EXPECT_TRUE(s.wrong.isEmpty()) << s.wrong.join(QStringLiteral("; ")).toStdString();
    }
    EXPECT_EQ(unreadable, 2);
    std::cout << "printed fields right through the program's recognition: " << right << " of " << printed << "\n";
}

} // namespace
