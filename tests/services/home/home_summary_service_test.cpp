// The dashboard home's figures over a real encrypted store: what counts as a document, the bills
// without an EOB (checked against the audit's own matching), the fields to review, the money, the
// findings of the last audit that did not fail, the recent documents, and the ids behind a figure.
#include "services/home/home_summary_service.h"

#include "base/app_exception.h"
#include "database/daos/home_dao.h"
#include "models/parsed_fields.h"
#include "services/audit/eob_match_detector.h"
#include "services/documents/eob_item_store.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <ostream>

// Lets GoogleTest print QString values in failure messages as quoted text rather than as raw
// bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Import times in March 2024; the day and hour let tests order documents by import time.
QDateTime at(int day, int hour = 9)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

// Builds a bill's parsed-fields JSON: provider, amount 1000 and, unless withDate is false, a
// detected date. amountDue adds amountDueCents and notRead adds the notRead flag. For example,
// parsed(4000) ends in ,"amountDueCents":4000}.
QString parsed(std::optional<qint64> amountDue, bool notRead = false, bool withDate = true)
{
    QString json = QStringLiteral(R"({"provider":"Riverside Clinic","codeType":null,"codes":null,"amountCents":1000,)");
    json += withDate ? QStringLiteral(R"("detectedDate":"2024-03-01T00:00:00.000",)")
                     : QStringLiteral(R"("detectedDate":null,)");
    json += QStringLiteral(R"("description":null,"visitName":null)");
    if (amountDue)
        json += QStringLiteral(R"(,"amountDueCents":)") + QString::number(*amountDue);
    if (notRead)
        json += QStringLiteral(R"(,"notRead":true)");
    return json + QLatin1Char('}');
}

// One bills row to insert. An empty provider, amount or JSON becomes a null column, and
// batchMembers being set marks the row as a batch upload rather than a document.
struct Bill {
    Bill(QString d, std::optional<QString> p, std::optional<qint64> a, std::optional<QString> json, QString file,
        QDateTime when = at(1), std::optional<QString> members = std::nullopt)
        : date(std::move(d)),
          provider(std::move(p)),
          amount(a),
          parsedJson(std::move(json)),
          path(std::move(file)),
          imported(std::move(when)),
          batchMembers(std::move(members))
    {
    }
    QString date;
    std::optional<QString> provider;
    std::optional<qint64> amount;
    std::optional<QString> parsedJson;
    QString path;
    QDateTime imported;
    std::optional<QString> batchMembers;
};

class HomeSummaryTest : public ::testing::Test {
protected:
    // Inserts the row in a database task, waits for it and returns the new bill id. The tests
    // build their expected id sets from these ids.
    qint64 addBill(const Bill &b)
    {
        return TestDatabase::await(t.db().run([b](SqlConnection &c) {
            BillsLocalCompanion row;
            row.visitDateFull = b.date;
            row.provider = b.provider;
            row.amountCents = b.amount;
            row.parsedFieldsJson = b.parsedJson;
            // The store keeps a bill's amount due in its own column, as the intake writes it.
            if (b.parsedJson) {
                try {
                    // Reads the amount due out of the same JSON the row stores, so the column and
                    // the JSON agree.
                    row.amountDueCents = ParsedFields::fromJsonText(*b.parsedJson).amountDueCents();
                } catch (const AppException &) {
                    // Malformed fields on purpose: such a row has no amount due.
                }
            }
            row.sourcePath = b.path;
            row.rawText = QStringLiteral("page text");
            row.importedAt = b.imported;
            row.batchFileIdsJson = b.batchMembers;
            return Tables::insertBill(c, row);
        }));
    }
    // Inserts an EOB whose structured lines JSON may be absent, malformed, or carry a
    // patientResponsibility that the summary adds into its owe total.
    qint64 addEob(const QString &date, std::optional<QString> structured, QDateTime imported = at(1),
        QString path = QStringLiteral("/vault/eob.pdf"))
    {
        return TestDatabase::await(t.db().run([=](SqlConnection &c) {
            EobsLocalCompanion row;
            row.visitDateFull = date;
            row.structuredLinesJson = structured;
            row.sourcePath = path;
            row.importedAt = imported;
            return Tables::insertEob(c, row);
        }));
    }
    // Adds a flag of the given type, on bill 1 by default; the home findings are counted from
    // these rows.
    void addFlag(const QString &type, qint64 billId = 1)
    {
        TestDatabase::await(t.db().run([=](SqlConnection &c) {
            FlagsLocalCompanion row;
            row.billId = billId;
            row.flagType = type;
            row.score = 0.5;
            return Tables::insertFlag(c, row);
        }));
    }
    // Records an audit run that completed at the given time. A failed run is marked only by
    // "status":"failed" in its stage summary, and totalFlagsFound stays zero either way.
    void addRun(const QDateTime &completed, bool failed)
    {
        TestDatabase::await(t.db().run([=](SqlConnection &c) {
            AuditRunsLocalCompanion row;
            row.startedAt = completed.addSecs(-5);
            row.completedAt = completed;
            row.totalFlagsFound = 0;
            row.stageSummary = failed ? QStringLiteral(R"({"totalFlags":0,"status":"failed"})")
                                      : QStringLiteral(R"({"totalFlags":3})");
            return Tables::insertAuditRun(c, row);
        }));
    }
    HomeSummary load() { return TestDatabase::await(service.load()); }
    QSet<QString> ids(HomeFocus focus) { return TestDatabase::await(service.itemIds(focus)); }

    TestDatabase t;
    // The service under test reads the same encrypted store that the helpers write to.
    HomeSummaryService service {&t.db()};
};

// Structured EOB JSON with the given patientResponsibility in cents and no lines.
QString share(qint64 cents)
{
    return QStringLiteral(R"({"provider":"Riverside","lines":[],"patientResponsibility":)") + QString::number(cents)
        + QLatin1Char('}');
}

// An empty store gives default figures and no audit, and askedBeyondOwedCents is zero.
TEST_F(HomeSummaryTest, EmptyStoreHasNothingToShowAndTheFirstStepsAreOpen)
{
    const HomeSummary s = load();
    EXPECT_EQ(s.figures, HomeFigures {});
    EXPECT_FALSE(s.hasAudit());
    EXPECT_FALSE(s.firstStepsDone());
    EXPECT_TRUE(s.findings.empty());
    EXPECT_EQ(s.askedBeyondOwedCents(), 0);
}

// Six document bills, one batch row and three EOBs; each bill exercises one rule of counting,
// review or money.
TEST_F(HomeSummaryTest, CountsDocumentsReviewAndMoneyAndTheIdsBehindEachFigure)
{
    const QString riverside = QStringLiteral("Riverside Clinic");
    // Has a provider, an amount, a date and an amount due, and an EOB two days later (03-03). It
    // is neither without an EOB nor in need of review.
    const qint64 complete
        = addBill({QStringLiteral("2024-03-01"), riverside, 10000, parsed(4000), QStringLiteral("/v/a.pdf")});
    // Its nearest EOB dates, 03-06 and 03-30, are four and twenty days away, so it counts as
    // having no EOB, as notRead's 03-20 does.
    const qint64 lateEob
        = addBill({QStringLiteral("2024-03-10"), riverside, 5000, parsed(3000), QStringLiteral("/v/b.pdf")});
    // No provider, no amount and flagged notRead, so it is both in need of review and without an
    // EOB.
    const qint64 notRead = addBill({QStringLiteral("2024-03-20"), std::nullopt, std::nullopt,
        parsed(std::nullopt, true), QStringLiteral("/v/c.png")});
    // Malformed JSON must neither fail the statement nor pass as reviewed.
    const qint64 malformed
        = addBill({QStringLiteral("2024-03-02"), riverside, 700, QStringLiteral("{oops"), QStringLiteral("/v/d.pdf")});
    const qint64 blankProvider = addBill(
        {QStringLiteral("2024-03-04"), QStringLiteral("  "), 900, parsed(std::nullopt), QStringLiteral("/v/e.pdf")});
    const qint64 noDate = addBill(
        {QStringLiteral("2024-03-05"), riverside, 100, parsed(std::nullopt, false, false), QStringLiteral("/v/f.pdf")});
    // The row of a batch upload is no document, whatever it carries.
    addBill({QStringLiteral("2024-03-25"), std::nullopt, 99999, std::nullopt, QStringLiteral("batch://b1"), at(1),
        QStringLiteral(R"(["1","2"])")});
    const qint64 e1 = addEob(QStringLiteral("2024-03-03"), share(2500));
    const qint64 e2 = addEob(QStringLiteral("2024-03-30"), QStringLiteral(R"({"patientResponsibility":1000.0})"));
    const qint64 e3 = addEob(QStringLiteral("2024-03-06"), QStringLiteral("not json"));

    const HomeSummary s = load();
    const HomeFigures &f = s.figures;
    EXPECT_EQ(f.bills, 6);
    EXPECT_EQ(f.eobs, 3);
    // Only lateEob and notRead. Every other bill lies within three days of the 03-03 or 03-06 EOB.
    EXPECT_EQ(f.billsWithoutEob, 2);
    // notRead, malformed JSON, a provider of blanks only, and no detected date. The complete and
    // lateEob bills were read in full.
    EXPECT_EQ(f.billsNeedingReview, 4);
    // The five bills that carry an amount. notRead has none, and the batch row's 99999 is left
    // out.
    EXPECT_EQ(f.billedCents, 10000 + 5000 + 700 + 900 + 100);
    EXPECT_EQ(f.billsWithAmount, 5);
    // 4000 from complete plus 3000 from lateEob; the other bills were parsed without an amount due
    // or failed to parse.
    EXPECT_EQ(f.amountDueCents, 7000);
    EXPECT_EQ(f.billsWithAmountDue, 2);
    // 2500 from e1 plus 1000 from e2, where the figure is written as 1000.0. e3's text is not JSON
    // and adds nothing.
    EXPECT_EQ(f.eobOweCents, 3500);
    EXPECT_EQ(f.eobsWithOwe, 2);
    // Matches the 7000 due less the 3500 the EOBs say is owed.
    EXPECT_EQ(s.askedBeyondOwedCents(), 3500);

    const auto str = [](qint64 id) { return QString::number(id); };
    // Bills are named by their id as a decimal string. EOBs are named by EobItemStore::itemId
    // rather than the plain number.
    EXPECT_EQ(ids(HomeFocus::billsWithoutEob), (QSet<QString> {str(lateEob), str(notRead)}));
    EXPECT_EQ(ids(HomeFocus::billsNeedingReview),
        (QSet<QString> {str(notRead), str(malformed), str(blankProvider), str(noDate)}));
    EXPECT_EQ(ids(HomeFocus::bills),
        (QSet<QString> {str(complete), str(lateEob), str(notRead), str(malformed), str(blankProvider), str(noDate)}));
    EXPECT_EQ(ids(HomeFocus::eobs),
        (QSet<QString> {EobItemStore::itemId(e1), EobItemStore::itemId(e2), EobItemStore::itemId(e3)}));
}

// The summary's set is compared with the audit's own detector, run on the same rows, so the two
// are held to a single matching rule.
TEST_F(HomeSummaryTest, BillsWithoutAnEobAreTheBillsTheAuditFlagsAsMissingTheirEob)
{
    // One EOB, and bills from five days before to five days after it, at month and year ends too.
    for (const QString &eobDate : {QStringLiteral("2024-03-10"), QStringLiteral("2023-12-30")})
        addEob(eobDate, share(100));
    // Eleven bills around each EOB, at offsets −5 to +5. The December group runs into January,
    // across a month end and a year end.
    for (const QDate &around : {QDate(2024, 3, 10), QDate(2023, 12, 30)}) {
        for (int offset = -5; offset <= 5; ++offset)
            addBill({around.addDays(offset).toString(Qt::ISODate), QStringLiteral("Riverside"), 100, parsed(100),
                QStringLiteral("/v/%1.pdf").arg(offset)});
    }
    // A bill whose date cannot be parsed is neither flagged by the detector nor counted by the
    // summary.
    addBill({QStringLiteral("not a date"), QStringLiteral("Riverside"), 100, parsed(100), QStringLiteral("/v/x.pdf")});

    const auto [bills, eobs] = TestDatabase::await(t.db().run([](SqlConnection &c) {
        return std::pair {Tables::selectBills(c), Tables::selectEobs(c)};
    }));
    QSet<QString> flagged;
    for (const AuditFlag &flag : EobMatchDetector::detect(bills, eobs).flags) {
        if (flag.flagType == QLatin1String("MISSING_EOB"))
            flagged.insert(QString::number(flag.billId));
    }
    // 22 dated bills. Offsets 0 to ±3 match an EOB, so 2 EOBs × 4 far offsets give 8.
    EXPECT_EQ(flagged.size(), 8); // offsets ±4 and ±5 around each EOB
    EXPECT_EQ(ids(HomeFocus::billsWithoutEob), flagged);
    EXPECT_EQ(load().figures.billsWithoutEob, 8);
}

TEST_F(HomeSummaryTest, FindingsGravestFirstThenInTableOrderWithUnknownTypesLastAndDateFromTheLastRunThatDidNotFail)
{
    // Six flags of four types: MISSING_EOB three times, one DUPLICATE, one DOUBLE_CHARGE, and one
    // type the table does not know.
    for (const char *type : {"DUPLICATE", "MISSING_EOB", "CUSTOM_CHECK", "MISSING_EOB", "DOUBLE_CHARGE", "MISSING_EOB"})
        addFlag(QString::fromLatin1(type));
    // Runs are added out of time order. The finding date must come from completion time: the 10th
    // at 14:00, not the newer failed run on the 12th nor the run on the 2nd that was inserted
    // last.
    addRun(at(10, 14), false);
    addRun(at(12, 8), true); // a failed run keeps the earlier findings: they date from the run before
    addRun(at(2, 8), false);

    const HomeSummary s = load();
    ASSERT_TRUE(s.hasAudit());
    EXPECT_EQ(*s.figures.lastAuditAt, at(10, 14));
    // The gravest first; within a severity the table's order, whatever it holds; then the types
    // it does not know.
    std::vector<QString> expected {QStringLiteral("DOUBLE_CHARGE")};
    // The order of the two warning types is taken from the table itself, so the test keeps holding
    // if the table's order changes.
    for (const FlagTypeInfo &info : FlagTypeTable::known()) {
        if (info.type == QLatin1String("MISSING_EOB") || info.type == QLatin1String("DUPLICATE"))
            expected.push_back(info.type);
    }
    expected.push_back(QStringLiteral("CUSTOM_CHECK"));
    std::vector<QString> shown;
    for (const HomeSummary::Finding &finding : s.findings)
        shown.push_back(finding.type.type);
    EXPECT_EQ(shown, expected);
    // DOUBLE_CHARGE was flagged once; MISSING_EOB, which comes later in the list, was flagged
    // three times.
    EXPECT_EQ(s.findings.front().count, 1);
    EXPECT_EQ(s.totalFindings, 6);
    // Critical has 1 (DOUBLE_CHARGE), Warning has 4 (three MISSING_EOB and one DUPLICATE), and
    // Unknown holds the custom type.
    ASSERT_EQ(s.severities.size(), 3u);
    EXPECT_EQ(s.severities[0].severity, QStringLiteral("Critical"));
    EXPECT_EQ(s.severities[0].count, 1);
    EXPECT_EQ(s.severities[1].severity, QStringLiteral("Warning"));
    EXPECT_EQ(s.severities[1].count, 4);
    EXPECT_EQ(s.severities[2].severity, QStringLiteral("Unknown"));
}

// Bills are imported on days 1, 5 and 7 and EOBs on days 6, 9 and 2. The batch row, imported on
// day 20 and the newest of all, must be skipped.
TEST_F(HomeSummaryTest, RecentDocumentsAreTheFiveNewestOfBothKinds)
{
    const qint64 old = addBill(
        {QStringLiteral("2024-03-01"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("/v/old.pdf"), at(1)});
    const qint64 b2 = addBill(
        {QStringLiteral("2024-03-01"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("/v/two.pdf"), at(5)});
    const qint64 b3 = addBill({QStringLiteral("2024-03-01"), std::nullopt, std::nullopt, std::nullopt,
        QStringLiteral("C:\\Users\\p\\three.png"), at(7)});
    addBill({QStringLiteral("2024-03-01"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("batch://newest"),
        at(20), QStringLiteral(R"(["1"])")});
    const qint64 e1 = addEob(QStringLiteral("2024-03-02"), std::nullopt, at(6), QStringLiteral("/v/eob-six.pdf"));
    const qint64 e2 = addEob(QStringLiteral("2024-03-02"), std::nullopt, at(9), QStringLiteral("/v/eob-nine.pdf"));
    const qint64 e3 = addEob(QStringLiteral("2024-03-02"), std::nullopt, at(2), QStringLiteral("/v/eob-two.pdf"));
    (void)old;

    const HomeSummary s = load();
    std::vector<QString> ids;
    std::vector<QString> names;
    for (const HomeSummary::Recent &r : s.recent) {
        ids.push_back(r.itemId);
        names.push_back(r.name);
    }
    // Newest first by import day: e2 (9), b3 (7), e1 (6), b2 (5), e3 (2). The day-1 bill would be
    // sixth and falls off.
    EXPECT_EQ(ids,
        (std::vector<QString> {EobItemStore::itemId(e2), QString::number(b3), EobItemStore::itemId(e1),
            QString::number(b2), EobItemStore::itemId(e3)}));
    // The name is the last part of a path with backslash separators.
    EXPECT_EQ(names[1], QStringLiteral("three.png"));
    EXPECT_EQ(s.recent.front().kind, DocumentKind::Eob);
    EXPECT_EQ(s.recent[1].kind, DocumentKind::Bill);
}

// Without a database, both requests fail with AppException.
TEST(HomeSummaryServiceWithoutDatabase, FailsEveryRequest)
{
    HomeSummaryService service(nullptr);
    EXPECT_THROW(TestDatabase::await(service.load()), AppException);
    EXPECT_THROW(TestDatabase::await(service.itemIds(HomeFocus::bills)), AppException);
}

} // namespace
