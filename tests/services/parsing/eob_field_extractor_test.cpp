// Recognising explanations of benefits and reading their fields: on texts (each rule and the bad
// inputs), and on generated documents in three layouts, written as PDFs and PNGs and read by the
// real Tesseract.
#include "services/parsing/eob_field_extractor.h"

#include "harness/memory_key_value_store.h"
#include "platform/qprocess_runner.h"
#include "services/eob_documents.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "services/page_words_builder.h"
#include "services/parsing/document_kind_recognizer.h"
#include "services/parsing/document_reader.h"
#include "services/task_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

// Lets gtest print a failing QString as quoted text. It is inline so the identical copy in other
// test files can share one binary without clashing.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using eob_documents::EobDocument;

// Joins the layout's lines with newlines into the plain text the extractor reads, as recognition
// would return it.
QString textOf(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// SCOPED_TRACE attaches where (a layout name, or a file name with its recognised text) to every
// failure below. Text and date fields go through value_or, so an absent field matches the
// document's empty string or null date. Only the count of service lines is compared, not their
// contents.
void expectFields(const EobFields &f, const EobDocument &doc, const std::string &where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(f.provider.value_or(QString()), doc.provider);
    EXPECT_EQ(f.serviceDate.value_or(QDate()), doc.serviceDate);
    EXPECT_EQ(f.payer.value_or(QString()), doc.payer);
    EXPECT_EQ(f.amountBilledCents, doc.billed);
    EXPECT_EQ(f.allowedCents, doc.allowed);
    EXPECT_EQ(f.planPaidCents, doc.planPaid);
    EXPECT_EQ(f.patientResponsibilityCents, doc.patientResponsibility);
    EXPECT_EQ(f.claimNumber.value_or(QString()), doc.claimNumber);
    EXPECT_EQ(f.lines.size(), doc.serviceLines);
}

// Makes the same checks as expectFields but reports nothing, so whole documents read right can be
// counted.
bool sameFields(const EobFields &f, const EobDocument &doc)
{
    return f.provider.value_or(QString()) == doc.provider && f.serviceDate.value_or(QDate()) == doc.serviceDate
        && f.payer.value_or(QString()) == doc.payer && f.amountBilledCents == doc.billed
        && f.allowedCents == doc.allowed && f.planPaidCents == doc.planPaid
        && f.patientResponsibilityCents == doc.patientResponsibility
        && f.claimNumber.value_or(QString()) == doc.claimNumber && f.lines.size() == doc.serviceLines;
}

// ---- on text ------------------------------------------------------------------------------------

TEST(EobFieldExtractorTest, EachLayoutGivesItsFields)
{
    // Every generated layout must give exactly its known fields when read from its plain text.
    for (const EobDocument &doc : eob_documents::allLayouts())
        expectFields(EobFieldExtractor().extract(textOf(doc.lines)), doc, doc.name.toStdString());
}

TEST(EobFieldExtractorTest, ServiceRowsAreReadAgainstTheirHeader)
{
    // The line-item layout has three service rows; the first row's figures fall under Date, Code,
    // Description, Billed, Allowed, Paid and the patient's share.
    const EobFields f = EobFieldExtractor().extract(textOf(eob_documents::lineItemEob().lines));
    ASSERT_EQ(f.lines.size(), 3);
    const EobLine &first = f.lines[0];
    EXPECT_EQ(first.date, QDate(2024, 4, 2));
    EXPECT_EQ(first.code, QStringLiteral("99214"));
    EXPECT_EQ(first.description, QStringLiteral("Office visit"));
    EXPECT_EQ(first.billedCents, 22000);
    EXPECT_EQ(first.allowedCents, 15000);
    EXPECT_EQ(first.paidCents, 12000);
    EXPECT_EQ(first.patientResponsibilityCents, 3000);
    // A zero share printed on a row is read as 0, not as absent.
    EXPECT_EQ(f.lines[1].patientResponsibilityCents, 0);

    // A header in another order: the figures follow it.
    const EobFields reordered = EobFieldExtractor().extract(
        QStringLiteral("Explanation of Benefits\nService Charges Plan Paid Allowed Your Responsibility\n"
                       "Office visit $100.00 $60.00 $80.00 $20.00\n"));
    ASSERT_EQ(reordered.lines.size(), 1);
    EXPECT_EQ(reordered.lines[0].billedCents, 10000);
    EXPECT_EQ(reordered.lines[0].paidCents, 6000);
    EXPECT_EQ(reordered.lines[0].allowedCents, 8000);
    EXPECT_EQ(reordered.lines[0].patientResponsibilityCents, 2000);
    EXPECT_EQ(reordered.amountBilledCents, 10000); // the sum of the rows without a total row
}

TEST(EobFieldExtractorTest, ShareNotPrintedIsDerivedFromItsParts)
{
    // There is no patient column, so each row's share is derived from deductible, copay and
    // coinsurance: 38.20 + 0 + 0 = 3820 for the first row and 3.00 for the second, giving a total
    // of 3820 + 300 = 4120, with the derived flag set on both the row and the total.
    const EobFields f = EobFieldExtractor().extract(
        QStringLiteral("Explanation of Benefits\nDOS Service Billed Allowed Paid Deductible Copay Coinsurance\n"
                       "05/09/2024 80053 $145.00 $38.20 $0.00 $38.20 $0.00 $0.00\n"
                       "05/09/2024 36415 $25.00 $3.00 $0.00 $3.00 $0.00 $0.00\n"));
    ASSERT_EQ(f.lines.size(), 2);
    EXPECT_EQ(f.lines[0].deductibleCents, 3820);
    EXPECT_EQ(f.lines[0].patientResponsibilityCents, 3820);
    EXPECT_TRUE(f.lines[0].patientResponsibilityDerived);
    EXPECT_EQ(f.patientResponsibilityCents, 4120);
    EXPECT_TRUE(f.patientResponsibilityDerived);

    // A printed share is the share, parts or not.
    const EobFields printed = EobFieldExtractor().extract(
        QStringLiteral("Explanation of Benefits\nDate Billed Allowed Plan Paid Deductible You Owe\n"
                       "01/05/2024 $100.00 $80.00 $60.00 $5.00 $20.00\n"));
    ASSERT_EQ(printed.lines.size(), 1);
    EXPECT_EQ(printed.lines[0].patientResponsibilityCents, 2000);
    EXPECT_FALSE(printed.lines[0].patientResponsibilityDerived);
    EXPECT_FALSE(printed.patientResponsibilityDerived);
}

TEST(EobFieldExtractorTest, DenialStatusRemarkAndAppealDeadline)
{
    // The provider stops before the NPI, the status is read in lower case, the remark keeps only
    // its code, and the appeal deadline is taken from a sentence. The only row is marked denied as
    // well.
    const EobFields f = EobFieldExtractor().extract(
        QStringLiteral("Explanation of Benefits\nProvider: Sunset Dermatology Group NPI 1093847562\n"
                       "Claim status: DENIED\nDate Code Charges Allowed Plan Paid You Owe\n"
                       "06/03/2024 11402 $640.00 $0.00 $0.00 $640.00\nRemark: CO-50 not medically necessary\n"
                       "Your appeal must reach us by 11/30/2024.\n"));
    EXPECT_EQ(f.provider, QStringLiteral("Sunset Dermatology Group"));
    EXPECT_EQ(f.claimStatus, QStringLiteral("denied"));
    EXPECT_EQ(f.remark, QStringLiteral("CO-50"));
    EXPECT_EQ(f.appealDeadline, QDate(2024, 11, 30));
    ASSERT_EQ(f.lines.size(), 1);
    EXPECT_EQ(f.lines[0].status, QStringLiteral("denied"));
}

// Page places each word at column × 10 pixels on row × 40 pixels, so the headings stand apart over
// their figures the way a table's columns do. The Copay column gives the derived share of 2500,
// and the totals come from the Claim total row.
TEST(EobFieldExtractorTest, WordBoxesReadAFarApartSummaryAndEveryTable)
{
    using page_words_builder::Page;
    // A summary whose labels and amounts Tesseract returns as separate blocks, and two claims'
    // tables of which only the second prints a patient column... and each its own total row.
    const PageWords page = Page()
                               .at(0, 0, QStringLiteral("EXPLANATION OF BENEFITS"))
                               .at(1, 0, QStringLiteral("Rendering provider: Riverside Family Medicine"))
                               .at(1, 60, QStringLiteral("NPI 1487720395"))
                               .at(3, 0, QStringLiteral("Date of Service"))
                               .at(3, 30, QStringLiteral("Code"))
                               .at(3, 50, QStringLiteral("Charges"))
                               .at(3, 65, QStringLiteral("Allowed"))
                               .at(3, 80, QStringLiteral("Plan Pays"))
                               .at(3, 95, QStringLiteral("Copay"))
                               .at(4, 0, QStringLiteral("03/04/2024"))
                               .at(4, 30, QStringLiteral("99392"))
                               .at(4, 50, QStringLiteral("210.00"))
                               .at(4, 65, QStringLiteral("168.00"))
                               .at(4, 80, QStringLiteral("143.00"))
                               .at(4, 95, QStringLiteral("25.00"))
                               .at(5, 0, QStringLiteral("Claim total"))
                               .at(5, 50, QStringLiteral("210.00"))
                               .at(5, 65, QStringLiteral("168.00"))
                               .at(5, 80, QStringLiteral("143.00"))
                               .at(5, 95, QStringLiteral("25.00"))
                               .words();
    // The text holds only the first three lines, so the date, the row and the totals can come only
    // from the word boxes.
    const QString text
        = QStringLiteral("EXPLANATION OF BENEFITS\nRendering provider: Riverside Family Medicine\nNPI 1487720395");
    // The page words are passed as a list with a single page.
    const EobFields f = EobFieldExtractor().extract(text, {page});
    EXPECT_EQ(f.provider, QStringLiteral("Riverside Family Medicine"));
    EXPECT_EQ(f.serviceDate, QDate(2024, 3, 4));
    ASSERT_EQ(f.lines.size(), 1);
    EXPECT_EQ(f.lines[0].code, QStringLiteral("99392"));
    EXPECT_EQ(f.lines[0].billedCents, 21000);
    EXPECT_EQ(f.lines[0].copayCents, 2500);
    EXPECT_EQ(f.lines[0].patientResponsibilityCents, 2500);
    EXPECT_TRUE(f.lines[0].patientResponsibilityDerived);
    EXPECT_EQ(f.amountBilledCents, 21000);
    EXPECT_EQ(f.planPaidCents, 14300);
    EXPECT_EQ(f.patientResponsibilityCents, 2500);
    // Without words the text is read as before.
    EXPECT_EQ(EobFieldExtractor().extract(text, {}), EobFieldExtractor().extract(text));
}

// Every layout laid out as words with single spaces, as a plain printout is recognised: headings
// that do not stand apart over their figures leave the table to be read from its text.
TEST(EobFieldExtractorTest, WordBoxesOfTablesPrintedAsRunningTextGiveTheTextsFields)
{
    // Each line is placed at column 0 on its own row, with words 5 pixels apart as in running
    // text. Headings therefore do not line up over figures, and the extractor must fall back to
    // the text and still give the same fields.
    for (const EobDocument &doc : eob_documents::allLayouts()) {
        page_words_builder::Page page;
        for (qsizetype row = 0; row < doc.lines.size(); ++row)
            page.at(int(row), 0, doc.lines[row]);
        expectFields(EobFieldExtractor().extract(textOf(doc.lines), {page.words()}), doc, doc.name.toStdString());
    }
}

TEST(EobFieldExtractorTest, BadInputIsReadAsFarAsItGoes)
{
    // No amount and no date: the fields stay empty instead of being guessed from other numbers.
    const EobFields bare = EobFieldExtractor().extract(
        QStringLiteral("EXPLANATION OF BENEFITS\nProvider: Harbor Clinic\nMember ID 448812\nPhone 555-0199\n"));
    // The provider comes from its label; neither the member ID nor the phone number is taken as an
    // amount or a date.
    EXPECT_EQ(bare.provider, QStringLiteral("Harbor Clinic"));
    EXPECT_FALSE(bare.amountBilledCents);
    EXPECT_FALSE(bare.serviceDate);
    EXPECT_TRUE(bare.lines.isEmpty());

    // Rows that do not add up to the printed total: both kept as printed.
    const EobFields uneven = EobFieldExtractor().extract(
        QStringLiteral("Explanation of Benefits\nDate Code Billed Allowed Plan Paid You Owe\n"
                       "01/05/2024 99213 $100.00 $80.00 $60.00 $20.00\n01/05/2024 85025 $50.00 $40.00 $30.00 $10.00\n"
                       "Total $999.00 $120.00 $90.00 $30.00\n"));
    ASSERT_EQ(uneven.lines.size(), 2);
    EXPECT_EQ(uneven.amountBilledCents, 99900);
    EXPECT_EQ(uneven.linesTotal(&EobLine::billedCents), 15000);

    // A row with fewer figures than columns fills them from the right.
    const EobFields partial = EobFieldExtractor().extract(
        QStringLiteral("EOB statement\nDate Billed Allowed Plan Paid You Owe\n02/01/2024 $75.00 $15.00\n"));
    ASSERT_EQ(partial.lines.size(), 1);
    EXPECT_FALSE(partial.lines[0].billedCents);
    EXPECT_EQ(partial.lines[0].paidCents, 7500);
    EXPECT_EQ(partial.lines[0].patientResponsibilityCents, 1500);

    // Empty text, only newlines, symbols with a bare label, 5000 nines, and a labelled amount with
    // fourteen whole digits must give neither an amount billed nor a provider.
    for (const QString &junk : {QString(), QStringLiteral("\n\n\n"), QStringLiteral("$$$ 1.2.3 ::: Provider:"),
             QString(5000, QLatin1Char('9')), QStringLiteral("Amount billed: $99999999999999.99")}) {
        const EobFields f = EobFieldExtractor().extract(junk);
        // The input is cut to 40 characters so the 5000-digit case keeps the failure message
        // short.
        EXPECT_FALSE(f.amountBilledCents) << junk.left(40).toStdString();
        EXPECT_FALSE(f.provider);
    }
}

TEST(EobFieldExtractorTest, FieldsForTheDialogAndTheList)
{
    // parsedFieldsOf maps the fields onto what the dialog and list show. The amount is the amount
    // billed and the date is the first row's, at midnight. The codes are the rows' codes joined by
    // ", " in row order, and the description is the first row's.
    const ParsedFields p
        = EobFieldExtractor::parsedFieldsOf(EobFieldExtractor().extract(textOf(eob_documents::lineItemEob().lines)));
    EXPECT_EQ(p.provider(), QStringLiteral("Lakeside Family Practice"));
    EXPECT_EQ(p.amountCents(), 32500);
    EXPECT_EQ(p.detectedDate(), QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
    EXPECT_EQ(p.codes(), QStringLiteral("99214, 81001, 87880"));
    EXPECT_EQ(p.codeType(), QStringLiteral("CPT"));
    EXPECT_EQ(p.description(), QStringLiteral("Office visit"));
}

TEST(EobFieldExtractorTest, StructuredFormKeepsWhatTheAuditAndTheReportsRead)
{
    const EobFields f = EobFieldExtractor().extract(textOf(eob_documents::summaryEob().lines));
    // In the JSON, totalAmount is in dollars as a number (896.0) while the line figures are in
    // cents (64000).
    const nlohmann::ordered_json j = f.toJson();
    EXPECT_EQ(j["provider"], "Riverside Medical Center");
    EXPECT_DOUBLE_EQ(j["totalAmount"].get<double>(), 896.0);
    // Without a service table, one line from the totals, so that the report shows what was paid.
    ASSERT_EQ(j["lines"].size(), 1u);
    EXPECT_EQ(j["lines"][0]["payer"], "Blue Harbor Health Plan");
    EXPECT_EQ(j["lines"][0]["date"], "2024-03-07");
    EXPECT_EQ(j["lines"][0]["allowed"], 64000);
    EXPECT_EQ(j["lines"][0]["paid"], 51230);
    EXPECT_EQ(j["lines"][0]["patient_responsibility"], 12770);
    // Read back: the same fields, the totals line not taken for a service.
    EXPECT_EQ(EobFields::fromJson(j), f);

    const EobFields items = EobFieldExtractor().extract(textOf(eob_documents::lineItemEob().lines));
    EXPECT_EQ(EobFields::fromJson(items.toJson()), items);
    // A JSON array instead of an object reads as empty fields.
    EXPECT_EQ(EobFields::fromJson(nlohmann::ordered_json::array()), EobFields());
}

TEST(DocumentKindRecognizerTest, TellsEobsFromBills)
{
    struct Case {
        const char *text;
        DocumentKind kind;
    };
    // Case and spacing in the heading do not matter, and the column words with figures are enough
    // to mark an EOB. A request for payment ("Amount due") makes a bill even with insurer columns,
    // a lone "Plan paid" does not make an EOB, and empty text defaults to a bill.
    const Case cases[] = {
        {"EXPLANATION OF BENEFITS\nClaim 1", DocumentKind::Eob},
        {"explanation  of\nbenefit summary", DocumentKind::Eob},
        {"This is not a bill.", DocumentKind::Eob},
        {"Billed Allowed Plan Paid Patient Responsibility\n$10.00 $5.00 $4.00 $1.00", DocumentKind::Eob},
        {"Amount allowed $80.00\nWhat you owe $20.00", DocumentKind::Eob},
        // A provider's statement shows the insurer's columns too, but asks to be paid.
        {"Allowed $80.00 Insurance paid $60.00 Patient responsibility $20.00\nAmount due: $20.00", DocumentKind::Bill},
        {"Plan paid $60.00 only", DocumentKind::Bill},
        {"", DocumentKind::Bill},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DocumentKindRecognizer().recognise(QString::fromUtf8(c.text)), c.kind) << c.text;
    EXPECT_EQ(DocumentKindRecognizer().recognise(textOf(ocr_documents::billLines())), DocumentKind::Bill);
    for (const EobDocument &doc : eob_documents::allLayouts())
        EXPECT_EQ(DocumentKindRecognizer().recognise(textOf(doc.lines)), DocumentKind::Eob) << doc.name.toStdString();
}

TEST(DocumentReaderTest, ReadsEachKindByItsOwnRules)
{
    const DocumentReader reader;
    // Without a kind, the reader recognises one and reads by that kind's rules, so the EOB's
    // amount is its amount billed, 89600.
    const DocumentReader::Reading eob = reader.read(textOf(eob_documents::summaryEob().lines));
    EXPECT_EQ(eob.kind, DocumentKind::Eob);
    EXPECT_EQ(eob.fields.amountCents(), 89600); // the amount billed, not the largest figure
    // A forced kind overrides recognition, and the fields then equal what the bill parser gives on
    // the same text.
    const DocumentReader::Reading forced = reader.read(textOf(eob_documents::summaryEob().lines), DocumentKind::Bill);
    EXPECT_EQ(forced.kind, DocumentKind::Bill);
    EXPECT_EQ(forced.fields, ParsingService().parse(textOf(eob_documents::summaryEob().lines)));
}

// ---- generated documents through the real Tesseract ---------------------------------------------

class EobRecognitionOcrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache is cleared so that results from earlier tests cannot answer for these files.
        OcrService::clearCache();
        ASSERT_TRUE(dir.isValid());
        // One process runner is shared by the bundler and the service; the preferences live only
        // in memory.
        auto runner = std::make_shared<QProcessRunner>();
        ocr = std::make_unique<OcrService>(PrefsService(std::make_shared<MemoryKeyValueStore>()),
            TesseractBundler(QStringLiteral(TALLYWICK_BUILD_ASSET_DIR), runner), runner);
        // Initialisation must finish before any extractText call.
        waitForTask(ocr->initialize());
    }
    // Blocks until recognition of the file finishes and returns its text.
    QString read(const QString &path) { return waitForTask(ocr->extractText(path)); }

    // The temporary directory removes the generated files when the fixture is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<OcrService> ocr;
};

TEST_F(EobRecognitionOcrTest, EveryLayoutAsPdfAndImageIsAnEobWithItsFields)
{
    // Tallies sit beside the EXPECTs so that the accuracy summary is printed even when individual
    // documents fail.
    int documents = 0, recognised = 0, fieldsRight = 0;
    for (const EobDocument &doc : eob_documents::allLayouts()) {
        const QString pdf = dir.filePath(doc.name + QStringLiteral(".pdf"));
        const QString png = dir.filePath(doc.name + QStringLiteral(".png"));
        ASSERT_TRUE(eob_documents::writePdf(pdf, doc.lines));
        // Each layout is written both as a PDF and as a wide PNG, then recognised by Tesseract
        // before being read.
        ASSERT_TRUE(eob_documents::writeWidePng(png, doc.lines));
        for (const QString &file : {pdf, png}) {
            const QString text = read(file);
            // The trace carries the file name and the full recognised text, so a failure shows
            // what Tesseract actually returned.
            const std::string where = QFileInfo(file).fileName().toStdString() + ":\n" + text.toStdString();
            const DocumentReader::Reading reading = DocumentReader().read(text);
            ++documents;
            recognised += reading.kind == DocumentKind::Eob;
            EXPECT_EQ(reading.kind, DocumentKind::Eob) << where;
            const EobFields fields = EobFieldExtractor().extract(text);
            expectFields(fields, doc, where);
            fieldsRight += sameFields(fields, doc);
        }
    }
    // Bills stay bills.
    const QString billPdf = dir.filePath(QStringLiteral("bill.pdf"));
    const QString billPng = dir.filePath(QStringLiteral("bill.png"));
    // The bill PDF is set in 12 pt type; both the bill PDF and PNG must be read as bills, not
    // EOBs.
    ASSERT_TRUE(ocr_documents::writeTextPdf(billPdf, {ocr_documents::billLines()}, 12));
    ASSERT_TRUE(eob_documents::writeWidePng(billPng, ocr_documents::billLines()));
    for (const QString &file : {billPdf, billPng}) {
        ++documents;
        const DocumentKind kind = DocumentReader().read(read(file)).kind;
        recognised += kind == DocumentKind::Bill;
        EXPECT_EQ(kind, DocumentKind::Bill) << file.toStdString();
    }
    // The two bills count toward documents but have no EOB fields, so the fields tally is out of
    // documents - 2.
    std::printf("[ figures  ] kind recognised right on %d of %d documents; EOB fields all right on %d of %d EOBs\n",
        recognised, documents, fieldsRight, documents - 2);
}

} // namespace
