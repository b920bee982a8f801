/*
 * Exercises the bills, flags and EOB data-access objects against a TestDatabase owned by the
 * fixture, so each test gets its own. Every asynchronous DAO call is driven to completion with
 * TestDatabase::await before its result is checked. The tests cover free-text search over bill
 * fields and several spellings of an amount, which columns an update writes, calls on ids that
 * match no row, overlapping view increments, flag deletes that do not reach bills, and EOB lookup
 * by exact date text.
 */
#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "database/daos/flags_dao.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

// Declared in Qt's namespace so gtest finds it by argument-dependent lookup and prints QString
// values quoted and readable in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Every bill gets the same visit date. Amount and provider stay absent unless given, so each case
// sets only the fields its queries should match.
BillsLocalCompanion bill(
    const QString &path, std::optional<qint64> cents = std::nullopt, std::optional<QString> provider = std::nullopt)
{
    BillsLocalCompanion b;
    b.visitDateFull = QStringLiteral("2024-03-07");
    b.sourcePath = path;
    b.amountCents = cents;
    b.provider = provider;
    return b;
}

class DaosTest : public ::testing::Test {
protected:
    // Declared before the DAOs so it is constructed first; bills and flags bind to t.db() in their
    // initializers and would see an unbuilt database if this order changed.
    TestDatabase t;
    BillsDao bills {t.db()};
    FlagsDao flags {t.db()};

    // Keeps the order in which searchBills returns rows, and EXPECT_EQ on QStringList compares
    // order, so each expected list below is written in insertion order.
    QStringList searchPaths(const QString &query)
    {
        QStringList out;
        for (const auto &b : TestDatabase::await(bills.searchBills(query)))
            out << b.sourcePath;
        return out;
    }
};

TEST_F(DaosTest, SearchBillsMatchesEveryFieldAndAmountForm)
{
    TestDatabase::await(
        bills.insertBill(bill(QStringLiteral("/v/big.pdf"), 1234567, QStringLiteral("Acme Clinic")))); // 12345.67
    TestDatabase::await(bills.insertBill(bill(QStringLiteral("/v/small.pdf"), 12345))); // 123.45
    BillsLocalCompanion withText = bill(QStringLiteral("/v/text.pdf"));
    withText.description = QStringLiteral("Office Visit");
    withText.codes = QStringLiteral("99213, 80050");
    withText.rawText = QStringLiteral("Statement\nPatient: Jane Roe");
    TestDatabase::await(bills.insertBill(withText));
    TestDatabase::await(bills.insertBill(bill(QStringLiteral("/v/with space.pdf"))));
    BillsLocalCompanion withUnicode = bill(QStringLiteral("/v/unicode.pdf"));
    withUnicode.rawText = QString::fromUtf8("Caf\u00e9\u00a0\u212Aelvin"); // KELVIN SIGN lower-cases to "k"
    TestDatabase::await(bills.insertBill(withUnicode));

    const QString big = QStringLiteral("/v/big.pdf"), small = QStringLiteral("/v/small.pdf"),
                  text = QStringLiteral("/v/text.pdf"), spaced = QStringLiteral("/v/with space.pdf"),
                  unicode = QStringLiteral("/v/unicode.pdf");
    struct Case {
        const char *query;
        QStringList expected;
    };
    // Amounts are traced from cents: 1234567 cents reads as 12345.67, 1234567 or 12,345.67, and
    // 12345 cents reads as 123.45, so the digits 12345 appear in both bills.
    const std::vector<Case> cases = {
        {"", {big, small, text, spaced, unicode}},
        {" ", {big, text, spaced}}, // a provider, a description and a path with a space
        {"ACME", {big}}, // case-insensitive provider
        {"12,345.67", {big}}, // thousands separator
        {"1234567", {big}}, // no separator, point left out
        {"12345.67", {big}}, // with its point
        {"$12345.67", {big}}, // with a leading dollar sign
        {"5.67", {big}}, // any piece
        {"$12,345.67", {}}, // dollar sign and comma together do not match
        {"$123.45", {small}},
        {"12345", {big, small}}, // 12345.67 and 123.45 without the point
        {"office", {text}},
        {"80050", {text}},
        {"jane", {text}},
        {"SMALL.PDF", {small}},
        {"CAF\u00c9", {unicode}}, // non-ASCII query
        {"kelvin", {unicode}}, // only the lower-cased text contains it
        {"caf\u00e9\u00a0", {unicode}},
    };
    // The failure message carries the query, since every case shares this one assertion.
    for (const auto &c : cases)
        EXPECT_EQ(searchPaths(QString::fromUtf8(c.query)), c.expected) << "query: '" << c.query << "'";
}

TEST_F(DaosTest, UpdateBillWritesItsColumnsButKeepsBatchAndImportTime)
{
    BillsLocalCompanion b = bill(QStringLiteral("/v/a.pdf"), 100, QStringLiteral("Acme"));
    b.batchId = QStringLiteral("batch-1");
    b.batchFileIdsJson = QStringLiteral("[\"2\"]");
    const qint64 id = TestDatabase::await(bills.insertBill(b));
    BillsLocalData record = *TestDatabase::await(bills.getBillById(id));
    const QDateTime imported = record.importedAt;

    record.provider = std::nullopt;
    record.amountCents = 250;
    record.views = 7;
    // The batch fields and the import time are written with new values here, but the checks below
    // expect the inserted ones back. Only provider, amount and views are expected to change.
    record.batchId = QStringLiteral("other");
    record.batchFileIdsJson = std::nullopt;
    record.importedAt = imported.addDays(-3);
    EXPECT_EQ(TestDatabase::await(bills.updateBill(record)), 1);

    const BillsLocalData back = *TestDatabase::await(bills.getBillById(id));
    EXPECT_FALSE(back.provider.has_value());
    EXPECT_EQ(back.amountCents, 250);
    EXPECT_EQ(back.views, 7);
    EXPECT_EQ(back.batchId, QStringLiteral("batch-1"));
    EXPECT_EQ(back.batchFileIdsJson, QStringLiteral("[\"2\"]"));
    EXPECT_EQ(back.importedAt, imported);
}

TEST_F(DaosTest, MissingIdsAreNoErrors)
{
    // No row has id 42, so reads give an empty optional, deletes report 0 rows and the increment
    // completes without throwing.
    EXPECT_FALSE(TestDatabase::await(bills.getBillById(42)).has_value());
    EXPECT_EQ(TestDatabase::await(bills.deleteBill(42)), 0);
    EXPECT_NO_THROW(TestDatabase::await(bills.incrementViews(42)));
    EXPECT_EQ(TestDatabase::await(flags.deleteFlagsForBill(42)), 0);
    EXPECT_EQ(TestDatabase::await(flags.deleteFlag(42)), 0);
}

TEST_F(DaosTest, OverlappingIncrementsEachCountOnce)
{
    const qint64 id = TestDatabase::await(bills.insertBill(bill(QStringLiteral("/v/a.pdf"))));
    // All 25 tasks are created before any is awaited, so their increments can overlap; a final
    // count of 25 shows that none was lost.
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 25; ++i)
        tasks.push_back(bills.incrementViews(id));
    for (auto &task : tasks)
        TestDatabase::await(std::move(task));
    EXPECT_EQ(TestDatabase::await(bills.getBillById(id))->views, 25);
}

TEST_F(DaosTest, FlagsAndVisitsLeaveBillsAloneAndDeletesDoNotCascade)
{
    const qint64 a = TestDatabase::await(bills.insertBill(bill(QStringLiteral("/v/a.pdf"))));
    const qint64 b = TestDatabase::await(bills.insertBill(bill(QStringLiteral("/v/b.pdf"))));
    // Bill a gets two flags and bill b one, which makes the delete for a report 2 and leave only
    // b's flag.
    for (qint64 billId : {a, a, b}) {
        FlagsLocalCompanion f;
        f.billId = billId;
        f.flagType = QStringLiteral("DUPLICATE");
        f.score = 0.8;
        f.detailsJson = QStringLiteral("{\"reason\":\"x\"}");
        TestDatabase::await(flags.insertFlag(f));
    }
    EXPECT_EQ(TestDatabase::await(flags.deleteFlagsForBill(a)), 2);
    auto left = TestDatabase::await(flags.getAllFlags());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].billId, b);
    EXPECT_EQ(left[0].score, 0.8);
    // Deleting bill b leaves its flag in place. clearAllFlags then removes that one flag, and bill
    // a is the only bill left.
    EXPECT_EQ(TestDatabase::await(bills.deleteBill(b)), 1);
    EXPECT_EQ(TestDatabase::await(flags.getAllFlags()).size(), 1u) << "flags stay when their bill goes";
    EXPECT_EQ(TestDatabase::await(flags.clearAllFlags()), 1);
    EXPECT_EQ(TestDatabase::await(bills.getAllBills()).size(), 1u);
}

TEST_F(DaosTest, EobsAreReadByDateText)
{
    // The EOB rows are written through a raw connection with Tables::insertEob, and EobsDao is
    // only used to read them.
    TestDatabase::await(t.db().run([](SqlConnection &c) {
        for (const char *date : {"2024-03-07", "2024-03-08", "2024-03-07"}) {
            EobsLocalCompanion e;
            e.visitDateFull = QString::fromLatin1(date);
            e.sourcePath = QStringLiteral("/v/eob.pdf");
            e.rawText = QStringLiteral("Allowed $100.00");
            Tables::insertEob(c, e);
        }
    }));
    EobsDao eobs(t.db());
    EXPECT_EQ(TestDatabase::await(eobs.getAllEobs()).size(), 3u);
    EXPECT_EQ(TestDatabase::await(eobs.getEobsForVisit(QStringLiteral("2024-03-07"))).size(), 2u);
    // Dates are compared as text: 2024-3-7 names the same day as the stored 2024-03-07 but matches
    // no row.
    EXPECT_TRUE(TestDatabase::await(eobs.getEobsForVisit(QStringLiteral("2024-3-7"))).empty());
    // This test inserts no bills, so the visit's EOBs do not show up among its bills.
    EXPECT_EQ(TestDatabase::await(bills.getBillsForVisit(QStringLiteral("2024-03-07"))).size(), 0u);
}

} // namespace
