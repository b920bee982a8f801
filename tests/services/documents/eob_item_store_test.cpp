// Explanations of benefits as stored documents: written to eobs_local through the file item
// service, listed, searched, deleted, turned into bills and back, and reconciled by the audit and
// the reports against the bills they explain.
#include "services/documents/eob_item_store.h"

#include "services/audit_test_support.h"
#include "services/documents/eob_match_service.h"
#include "services/documents/file_item_service.h"
#include "services/eob_documents.h"
#include "services/parsing/document_kind_service.h"
#include "services/parsing/document_reader.h"
#include "services/parsing/eob_field_extractor.h"
#include "services/parsing/parsing_service.h"
#include "services/reports/summary_generator.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

// gtest uses this overload to print QString values, in quotes, in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Json = nlohmann::ordered_json;
using eob_documents::EobDocument;

QString textOf(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

class EobItemStoreTest : public AuditFixture {
protected:
    // Every test writes its document files into this temporary folder.
    void SetUp() override { ASSERT_TRUE(docs.isValid()); }

    QString file(const QString &name)
    {
        const QString path = docs.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the file's existence and path matter here; the text the tests use is passed to
        // document() separately.
        f.write("%PDF-1.4 stand-in\n");
        return path;
    }

    /// An uploaded document as the pipeline stores it after the confirm dialog.
    FileItem document(const QString &name, const QString &text, DocumentKind kind, std::optional<QDate> date = {})
    {
        // EOBs go through EobFieldExtractor and parsedFieldsOf, bills through ParsingService, so
        // the fields match what each kind would store.
        const DocumentReader::Reading reading {kind,
            kind == DocumentKind::Eob ? EobFieldExtractor::parsedFieldsOf(EobFieldExtractor().extract(text))
                                      : ParsingService().parse(text)};
        // Uses the date given, else the date detected in the text, else today.
        const QDate serviceDate = date      ? *date
            : reading.fields.detectedDate() ? reading.fields.detectedDate()->date()
                                            : QDate::currentDate();
        // The id written here is not kept; addItem returns the stored item, and EOB ids start with
        // "eob-", as checked below.
        return FileItem(FileItem::Fields {
            .id = QStringLiteral("new"),
            .name = name,
            .type = FileItem::kindForFileName(name),
            .path = file(name),
            .serviceDate = serviceDate,
            .uploadDate = QDateTime::currentDateTime(),
            .views = 0,
            .rawText = text,
            .parsed = reading.fields,
            .batchId = std::nullopt,
            .batchFileIds = std::nullopt,
            .kind = kind,
        });
    }
    // Returns the item as stored, with its assigned id.
    FileItem add(const FileItem &item) { return TestDatabase::await(files.addItem(item)); }

    std::vector<EobsLocalData> eobRows()
    {
        return TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectEobs(c); }));
    }
    std::vector<BillsLocalData> billRows()
    {
        return TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectBills(c); }));
    }
    QStringList idsFound(const QString &query)
    {
        QStringList ids;
        for (const FileItem &item : TestDatabase::await(files.searchItems(query)))
            ids << item.id();
        return ids;
    }
    // A bill with the description "Office visit" and every other optional field empty.
    qint64 plainBill(const QString &date, const QString &provider, qint64 cents)
    {
        return addBill(BillSpec {date, provider, cents, QStringLiteral("Office visit")});
    }

    QTemporaryDir docs;
    // Uses the fixture's database, which exists before this member is built because base classes
    // are constructed first.
    FileItemService files {db()};
};

TEST_F(EobItemStoreTest, AnEobIsAnEobsRowThatTheListFindsAndDeletes)
{
    const EobDocument doc = eob_documents::summaryEob();
    const FileItem stored = add(document(QStringLiteral("eob.pdf"), textOf(doc.lines), DocumentKind::Eob));
    ASSERT_TRUE(stored.id().startsWith(QLatin1String("eob-")));
    // Storing an EOB creates no bill row.
    EXPECT_TRUE(billRows().empty());

    const std::vector<EobsLocalData> rows = eobRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].visitDateFull, QStringLiteral("2024-03-07"));
    EXPECT_EQ(rows[0].rawText, textOf(doc.lines));
    EXPECT_EQ(rows[0].sourcePath, stored.path());
    const Json structured = Json::parse(rows[0].structuredLinesJson->toStdString());
    EXPECT_EQ(structured["provider"], "Riverside Medical Center");
    // totalAmount is in dollars: 896.0 matches amountCents 89600 read back below.
    EXPECT_DOUBLE_EQ(structured["totalAmount"].get<double>(), 896.0);
    EXPECT_EQ(structured["lines"][0]["paid"], 51230);
    // Storing the EOB also created one visit row.
    EXPECT_EQ(TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectVisits(c); })).size(), 1u);

    // Listed as an EOB; found by its fields, by its payer and claim number, not by others.
    const std::optional<FileItem> read = TestDatabase::await(files.getItemById(stored.id()));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEob());
    EXPECT_EQ(read->name(), QStringLiteral("eob.pdf"));
    EXPECT_EQ(read->serviceDate(), QDate(2024, 3, 7));
    EXPECT_EQ(read->parsed()->amountCents(), 89600);
    // The empty query lists everything. The others match in either case on provider, payer, claim
    // number, amount text and file name.
    for (const QString &q : {QString(), QStringLiteral("riverside"), QStringLiteral("BLUE HARBOR"),
             QStringLiteral("clm2024031788"), QStringLiteral("$896.00"), QStringLiteral("eob.pdf")})
        EXPECT_EQ(idsFound(q), QStringList {stored.id()}) << q.toStdString();
    EXPECT_TRUE(idsFound(QStringLiteral("lakeside")).isEmpty());

    // The confirmed fields win over the read ones when the item is rewritten.
    ParsedFields::Fields corrected = read->parsed()->fields();
    // 90000 cents becomes totalAmount 900.0 in the rewritten JSON, and the claim number read
    // before is kept.
    corrected.amountCents = 90000;
    FileItem::Changes changes;
    changes.parsed = ParsedFields(corrected);
    TestDatabase::await(files.updateItem(read->copyWith(changes)));
    const Json updated = Json::parse(eobRows()[0].structuredLinesJson->toStdString());
    EXPECT_DOUBLE_EQ(updated["totalAmount"].get<double>(), 900.0);
    EXPECT_EQ(updated["claimNumber"], "CLM2024031788");

    // Views are counted for bills only; the call is harmless.
    TestDatabase::await(files.incrementViews(stored.id()));

    EXPECT_TRUE(TestDatabase::await(files.removeItem(stored.id())));
    EXPECT_TRUE(eobRows().empty());
    EXPECT_FALSE(QFile::exists(stored.path()));
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(TestDatabase::await(files.removeItem(stored.id())));
    // Ids with the eob- prefix but no usable number look up nothing.
    for (const QString &bad : {QStringLiteral("eob-"), QStringLiteral("eob-x"), QStringLiteral("eob--1")})
        EXPECT_FALSE(TestDatabase::await(files.getItemById(bad))) << bad.toStdString();
}

TEST_F(EobItemStoreTest, OldBillsStayBillsAndTurnIntoEobsAndBackWithoutOcr)
{
    // A vault from before: the EOB was stored as a bill, with the bill rules' fields and a flag.
    const QString text = textOf(eob_documents::summaryEob().lines);
    FileItem asBill = add(document(QStringLiteral("scan.pdf"), text, DocumentKind::Bill));
    // Bill ids are plain numbers, unlike the eob- ids.
    const qint64 billId = asBill.id().toLongLong();
    TestDatabase::await(db().run([billId](SqlConnection &c) {
        FlagsLocalCompanion f;
        f.billId = billId;
        f.flagType = QStringLiteral("MISSING_EOB");
        return Tables::insertFlag(c, f);
    }));
    const QList<FileItem> before = TestDatabase::await(files.searchItems(QString()));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0].kind(), DocumentKind::Bill);

    DocumentKindService kinds(files);
    // The stored text is read again; path and raw text carry over to the new EOB row.
    const std::optional<FileItem> eob = TestDatabase::await(kinds.changeItemKind(asBill.id(), DocumentKind::Eob));
    ASSERT_TRUE(eob);
    EXPECT_TRUE(eob->isEob());
    EXPECT_EQ(eob->rawText(), text);
    EXPECT_EQ(eob->path(), asBill.path());
    EXPECT_EQ(eob->parsed()->amountCents(), 89600); // the amount billed, read again from the text
    EXPECT_EQ(eob->serviceDate(), QDate(2024, 3, 7));
    EXPECT_TRUE(billRows().empty());
    // The bill row and its MISSING_EOB flag are both gone.
    EXPECT_TRUE(flags().empty());
    ASSERT_EQ(eobRows().size(), 1u);
    EXPECT_TRUE(QFile::exists(asBill.path()));

    const std::optional<FileItem> back = TestDatabase::await(kinds.changeItemKind(eob->id(), DocumentKind::Bill));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind(), DocumentKind::Bill);
    EXPECT_TRUE(eobRows().empty());
    ASSERT_EQ(billRows().size(), 1u);
    EXPECT_EQ(billRows()[0].rawText, text);
    // Converting back gives a bill row with the same text and file.
    EXPECT_EQ(billRows()[0].sourcePath, asBill.path());

    // An unknown id gives nullopt rather than an exception.
    EXPECT_FALSE(TestDatabase::await(kinds.changeItemKind(QStringLiteral("999"), DocumentKind::Eob)));
    const FileItem batch(FileItem::Fields {.id = QStringLiteral("7"),
        .type = QStringLiteral("batch"),
        .path = FileItem::batchPathFor(QStringLiteral("b")),
        .batchFileIds = QStringList {QStringLiteral("1"), QStringLiteral("2")}});
    // A batch item cannot be converted; convertItem throws.
    EXPECT_THROW(TestDatabase::await(kinds.convertItem(batch, DocumentKind::Eob)), AppException);
}

TEST_F(EobItemStoreTest, AMemberThatChangesItsKindKeepsItsPlaceInItsBatch)
{
    // Sets batch b1 on an item before it is stored.
    const auto inBatch = [](FileItem item) {
        FileItem::Fields f = item.fields();
        f.batchId = QStringLiteral("b1");
        return FileItem(f);
    };
    const FileItem bill = add(
        inBatch(document(QStringLiteral("bill.pdf"), QStringLiteral("DATE: 03/07/2024 $10.00"), DocumentKind::Bill)));
    const FileItem scan = add(
        inBatch(document(QStringLiteral("scan.pdf"), textOf(eob_documents::summaryEob().lines), DocumentKind::Bill)));
    const FileItem batch = add(FileItem(FileItem::Fields {.id = QStringLiteral("new"),
        .name = QStringLiteral("Bulk Upload (2 files)"),
        .type = QStringLiteral("batch"),
        .path = FileItem::batchPathFor(QStringLiteral("b1")),
        .serviceDate = QDate(2024, 3, 7),
        .uploadDate = QDateTime::currentDateTime(),
        .batchId = QStringLiteral("b1"),
        .batchFileIds = QStringList {bill.id(), scan.id()}}));

    const std::optional<FileItem> eob
        = TestDatabase::await(DocumentKindService(files).changeItemKind(scan.id(), DocumentKind::Eob));
    ASSERT_TRUE(eob);
    EXPECT_EQ(eob->batchId(), QStringLiteral("b1"));
    const std::optional<FileItem> reread = TestDatabase::await(files.getItemById(batch.id()));
    ASSERT_TRUE(reread);
    // In the batch's member list, the new EOB id replaces the old bill id in the same position.
    EXPECT_EQ(reread->batchFileIds(), (QStringList {bill.id(), eob->id()}));
    // Still a member: the list shows the batch document only.
    QStringList listed;
    for (const FileItem &item : TestDatabase::await(files.searchItems(QString())))
        if (item.isBatch() || !item.batchId())
            listed << item.id();
    EXPECT_EQ(listed, QStringList {batch.id()});
}

TEST_F(EobItemStoreTest, TheAuditReconcilesABillWithTheEobStoredForIt)
{
    // 89600 cents matches the summary EOB's billed amount.
    const qint64 matched = plainBill(QStringLiteral("2024-03-07"), QStringLiteral("Riverside Medical Center"), 89600);
    // No stored EOB lies near this bill's date.
    const qint64 unmatched = plainBill(QStringLiteral("2024-06-01"), QStringLiteral("Other Clinic"), 12000);
    add(document(QStringLiteral("summary.pdf"), textOf(eob_documents::summaryEob().lines), DocumentKind::Eob));
    // An EOB billed far off its bill: $1,850.00 against $400.00, beyond the $40.00 tolerance.
    const qint64 mismatched = plainBill(QStringLiteral("2024-05-15"), QStringLiteral("North Valley Imaging"), 40000);
    add(document(QStringLiteral("denial.pdf"), textOf(eob_documents::denialEob().lines), DocumentKind::Eob));

    ASSERT_FALSE(runAudit());
    std::map<qint64, QStringList> byBill;
    for (const FlagsLocalData &f : flags())
        byBill[f.billId] << f.flagType;
    // count() does not add an entry to byBill; the streamed message, which does, runs only when
    // the check fails.
    EXPECT_FALSE(byBill.count(matched)) << byBill[matched].join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(byBill[unmatched], QStringList {QStringLiteral("MISSING_EOB")});
    // The denial allowed and paid nothing for its one service: the line checks flag it too.
    EXPECT_EQ(byBill[mismatched], (QStringList {QStringLiteral("EOB_MISMATCH"), QStringLiteral("DENIED_SERVICE")}));
    const auto mismatch = flagsOfType(QStringLiteral("EOB_MISMATCH"));
    ASSERT_EQ(mismatch.size(), 1u);
    // eobAmounts lists the candidate EOB's billed amount in dollars.
    EXPECT_EQ(Json::parse(mismatch[0].detailsJson->toStdString())["eobAmounts"], Json::parse("[1850.0]"));
    EXPECT_EQ(byBill.size(), 2u); // the EOBs themselves are never audited as bills

    EobMatchService cards(db());
    // compareEob gives one card text for each of the three outcomes.
    EXPECT_EQ(TestDatabase::await(cards.compareEob(matched)), QStringLiteral("Match"));
    EXPECT_EQ(TestDatabase::await(cards.compareEob(mismatched)), QStringLiteral("Doesn't Match"));
    EXPECT_EQ(TestDatabase::await(cards.compareEob(unmatched)), QStringLiteral("No EOB Found"));
}

TEST_F(EobItemStoreTest, AnEobWithoutAmountOrDateIsStoredAsReadAndAudited)
{
    const QString text = QStringLiteral("EXPLANATION OF BENEFITS\nProvider: Harbor Clinic\nClaim Number: HB-1\n");
    // The date is passed explicitly because the text holds none.
    const FileItem stored = add(document(QStringLiteral("bare.png"), text, DocumentKind::Eob, QDate(2024, 2, 2)));
    const Json structured = Json::parse(eobRows()[0].structuredLinesJson->toStdString());
    EXPECT_TRUE(structured["totalAmount"].is_null());
    // No amount and no lines were read, and both are stored that way.
    EXPECT_TRUE(structured["lines"].empty());
    // A bill one day after the EOB's date, from the same provider.
    const qint64 bill = plainBill(QStringLiteral("2024-02-03"), QStringLiteral("Harbor Clinic"), 5000);
    ASSERT_FALSE(runAudit());
    // In the window but without an amount: the bill is not missing its EOB, it does not match it.
    const auto mismatch = flagsOfType(QStringLiteral("EOB_MISMATCH"));
    ASSERT_EQ(mismatch.size(), 1u);
    EXPECT_EQ(mismatch[0].billId, bill);
    EXPECT_TRUE(flagsOfType(QStringLiteral("MISSING_EOB")).empty());
    // The item still reads back with no amount.
    EXPECT_EQ(TestDatabase::await(files.getItemById(stored.id()))->parsed()->amountCents(), std::nullopt);
}

TEST_F(EobItemStoreTest, TheAllDatesSummaryListsTheEobLines)
{
    plainBill(QStringLiteral("2024-04-02"), QStringLiteral("Lakeside Family Practice"), 32500);
    add(document(QStringLiteral("items.pdf"), textOf(eob_documents::lineItemEob().lines), DocumentKind::Eob));
    // A bare array, as stored by hand before, still reads.
    addEob(EobSpec {QStringLiteral("2024-04-02"), std::nullopt,
        QStringLiteral(
            R"([{"payer":"Legacy Plan","date":"2024-04-02","allowed":100,"paid":50,"patient_responsibility":50}])")});
    ASSERT_FALSE(runAudit());

    // Builds the merged all-dates PDF, then reads it as text with pdftotext.
    const QString pdf = TestDatabase::await(SummaryGenerator(db(), vault()).generateAllDatesMergedPdf());
    // $TALLYWICK_TEST_KEEP_DIR keeps the PDF for looking at it by eye.
    if (const QString keep = qEnvironmentVariable("TALLYWICK_TEST_KEEP_DIR"); !keep.isEmpty()) {
        QFile::remove(QDir(keep).filePath(QStringLiteral("eob_all_dates.pdf")));
        QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("eob_all_dates.pdf")));
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Explanation of Benefits (EOB)"))) << text.toStdString();
    // The line-item EOB's payer name appears exactly three times in the summary.
    EXPECT_EQ(text.count(QStringLiteral("Summit Mutual")), 3) << text.toStdString();
    for (const QString &amount : {QStringLiteral("$150.00"), QStringLiteral("$120.00"), QStringLiteral("$30.00"),
             QStringLiteral("$28.00"), QStringLiteral("$7.00"), QStringLiteral("$0.50")})
        EXPECT_TRUE(text.contains(amount)) << amount.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Legacy Plan")));
    // No MISSING_EOB text appears in the summary.
    EXPECT_FALSE(text.contains(QStringLiteral("MISSING_EOB")));
}

// The figure for a vault of 20 bills of which 15 have their EOB uploaded: before, the EOBs were
// stored as bills; now they are EOBs.
TEST_F(EobItemStoreTest, TwentyBillsWithFifteenEobs)
{
    struct Visit {
        QString provider;
        QDate date;
        qint64 cents;
    };
    std::vector<Visit> visits;
    const QStringList providers
        = {QStringLiteral("Riverside Medical Center"), QStringLiteral("Lakeside Family Practice"),
            QStringLiteral("North Valley Imaging"), QStringLiteral("Harbor View Clinic")};
    // Visits are ten days apart, providers repeat every four, and amounts start at 12000 cents and
    // rise 3500 each. Visit 3 is the fourth provider at 22500 cents.
    for (int i = 0; i < 20; ++i)
        visits.push_back({providers[i % 4], QDate(2024, 1, 3).addDays(10 * i), 12000 + 3500 * i});

    const auto eobText = [](const Visit &v, int i) {
        // Cents are written as dollars with two padded digits: 22500 gives $225.00 and 12050 gives
        // $120.50.
        const QString money = QStringLiteral("$%1.%2").arg(v.cents / 100).arg(v.cents % 100, 2, 10, QLatin1Char('0'));
        QStringList lines = {QStringLiteral("Blue Harbor Health Plan"), QStringLiteral("EXPLANATION OF BENEFITS"),
            QStringLiteral("Claim Number: CL%1").arg(1000 + i), QStringLiteral("Provider: ") + v.provider,
            QStringLiteral("Date of Service: ") + v.date.toString(QStringLiteral("MM/dd/yyyy")),
            QStringLiteral("Amount Billed: ") + money};
        lines << QStringLiteral("Plan Paid: $10.00") << QStringLiteral("Patient Responsibility: $5.00");
        return lines.join(QLatin1Char('\n'));
    };

    const auto runWith = [&](DocumentKind eobsStoredAs) {
        // Both runs start from empty tables, so their figures do not mix.
        exec(QStringLiteral("DELETE FROM bills_local; DELETE FROM eobs_local; DELETE FROM flags_local"));
        std::vector<qint64> billIds;
        for (const Visit &v : visits)
            billIds.push_back(plainBill(FileItemService::visitKey(v.date), v.provider, v.cents));
        // Only the first 15 visits get a document, so 5 bills have none.
        for (int i = 0; i < 15; ++i)
            add(document(QStringLiteral("eob%1.pdf").arg(i), eobText(visits[size_t(i)], i), eobsStoredAs));
        EXPECT_FALSE(runAudit());
        int missingOnBills = 0;
        for (const FlagsLocalData &f : flagsOfType(QStringLiteral("MISSING_EOB")))
            missingOnBills += std::find(billIds.begin(), billIds.end(), f.billId) != billIds.end();
        return std::pair<int, int> {missingOnBills, int(flags().size())};
    };

    const auto [missingBefore, flagsBefore] = runWith(DocumentKind::Bill);
    const auto [missingAfter, flagsAfter] = runWith(DocumentKind::Eob);
    // Stored as bills, no EOB exists, so all 20 bills lack one; stored as EOBs, only the 5 without
    // a document do.
    EXPECT_EQ(missingBefore, 20);
    EXPECT_EQ(missingAfter, 5);
    EXPECT_TRUE(flagsOfType(QStringLiteral("EOB_MISMATCH")).empty());
    // Prints the before and after figures with the test output.
    std::printf("[ figures  ] 20 bills, 15 EOBs: MISSING_EOB on bills %d -> %d (%d go away); all flags %d -> %d\n",
        missingBefore, missingAfter, missingBefore - missingAfter, flagsBefore, flagsAfter);
}

} // namespace
