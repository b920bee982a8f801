// The findings view's controller over a real encrypted store: what it loads, the audit it runs,
// deleting, the reports it writes, and its failures without a store.
#include "services/audit_test_support.h"

#include "base/app_exception.h"
#include "services/audit/findings_controller.h"

#include <QFileInfo>

namespace {

class FindingsControllerTest : public AuditFixture {
protected:
    // Built over the fixture's store, notifications and vault, so each test sees the rows it adds
    // through the fixture helpers.
    FindingsController controller {&db(), m_notifications, vault()};
};

TEST_F(FindingsControllerTest, LoadsEveryFlagWithTheNumberOfBills)
{
    auto empty = TestDatabase::await(controller.loadFindings());
    EXPECT_TRUE(empty.flags.empty());
    EXPECT_EQ(empty.totalBills, 0);

    addBill({QStringLiteral("2024-03-01"), QStringLiteral("A"), 100});
    addBill({QStringLiteral("2024-03-09"), QStringLiteral("B"), 200});
    addBill({QStringLiteral("2024-04-01"), QStringLiteral("C"), 300});
    // A bulk upload's own entry is not a bill: the count agrees with the dashboard's.
    exec(QStringLiteral("INSERT INTO bills_local (visit_date_full, source_path, imported_at, batch_file_ids_json) "
                        "VALUES ('2024-04-01', 'batch://0b7f6a3e-6c1e-4a55-9d4e-1f0f3c2b9a10', 0, '[\"1\",\"2\"]')"));
    // The flag rows name bill ids 1 and 2, which relies on the first two addBill calls getting
    // those ids in a fresh store.
    exec(QStringLiteral("INSERT INTO flags_local (bill_id, flag_type, score, created_at) VALUES "
                        "(1, 'MISSING_EOB', 0.5, '2024-03-10T12:00:00'), (2, 'DUPLICATE', 0.5, "
                        "'2024-03-10T12:00:00')"));
    // Flags come back in insertion order, and totalBills counts three because the batch row above
    // is left out.
    const auto findings = TestDatabase::await(controller.loadFindings());
    ASSERT_EQ(findings.flags.size(), 2u);
    EXPECT_EQ(findings.flags[0].flagType, QStringLiteral("MISSING_EOB"));
    EXPECT_EQ(findings.flags[1].billId, 2);
    EXPECT_EQ(findings.totalBills, 3);
    EXPECT_EQ(TestDatabase::await(controller.countBills()), 3);

    // Deleting by the flag's own id removes only that row, leaving the DUPLICATE flag in place.
    TestDatabase::await(controller.deleteFlag(findings.flags[0].id));
    const auto after = TestDatabase::await(controller.loadFindings());
    ASSERT_EQ(after.flags.size(), 1u);
    EXPECT_EQ(after.flags[0].flagType, QStringLiteral("DUPLICATE"));
}

TEST_F(FindingsControllerTest, AuditRunReplacesTheFlagsAndReportsProgressAndTheRulesItLoaded)
{
    // Both rows count as loaded rules, even the one with an empty description, which gives
    // rulesLoaded 2.
    writeRuleFile(QStringLiteral("pairs.csv"), "code1,code2,description,id\nA100,B200,Panel,R-1\nC1,C2,,R-2\n");
    addBill({QStringLiteral("2024-05-01"), QStringLiteral("Clinic"), 5000, std::nullopt, QStringLiteral("A100, B200"),
        QStringLiteral("CPT")});
    // This stale flag must be gone afterwards: the expected types list has no OLD_KIND, so a run
    // replaces all earlier flags rather than adding to them.
    exec(QStringLiteral("INSERT INTO flags_local (bill_id, flag_type, score, created_at) VALUES "
                        "(1, 'OLD_KIND', 0.5, '2024-03-10T12:00:00')"));
    std::vector<double> progress;
    QString lastLog;
    // The callback sees each progress fraction and log line, and the last call must report 1.0 and
    // the total.
    const auto outcome = TestDatabase::await(controller.runAudit([&](double p, const QString &, const QString &log) {
        progress.push_back(p);
        lastLog = log;
    }));
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.rulesLoaded, 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_TRUE(lastLog.contains(QStringLiteral("Total flags found")));
    QStringList types;
    for (const auto &f : flags())
        types << f.flagType;
    types.sort();
    // The bill carries both codes of rule R-1 and has no EOB, which yields exactly one flag of
    // each of these two kinds.
    EXPECT_EQ(types, (QStringList {QStringLiteral("MISSING_EOB"), QStringLiteral("UNBUNDLING_SUSPECT")}));
}

TEST_F(FindingsControllerTest, FailedAuditIsReportedInTheOutcomeNotThrown)
{
    addBill({QStringLiteral("2024-03-01"), QStringLiteral("A"), 100, QStringLiteral("Visit")});
    addBill({QStringLiteral("2024-03-02"), QStringLiteral("A"), std::nullopt, QStringLiteral("Visit")});
    // The trigger aborts any DUPLICATE insert, so the audit fails only when it writes one for
    // these two bills. Its message must travel into the outcome.
    exec(QStringLiteral("CREATE TRIGGER fail_duplicates BEFORE INSERT ON flags_local WHEN NEW.flag_type = 'DUPLICATE' "
                        "BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END"));
    const auto outcome = TestDatabase::await(controller.runAudit({}));
    ASSERT_TRUE(outcome.failure);
    EXPECT_TRUE(outcome.failure->contains(QStringLiteral("disk quota exceeded"))) << outcome.failure->toStdString();
    // No rule file was written, so nothing was loaded before the failure.
    EXPECT_EQ(outcome.rulesLoaded, 0);
}

TEST_F(FindingsControllerTest, SummaryOfTheLatestVisitDateAndTheAllDatesExport)
{
    // No visit yet: nothing to print.
    EXPECT_EQ(TestDatabase::await(controller.latestDateSummary()), std::nullopt);

    // Dates are inserted out of order, so picking 2024-04-20 shows the summary uses the latest
    // date, not the last row added.
    for (const char *date : {"2024-03-05", "2024-04-20", "2024-02-01"}) {
        const QString day = QString::fromLatin1(date);
        TestDatabase::await(db().run([day](SqlConnection &c) {
            VisitsLocalCompanion v;
            v.dateFull = day;
            Tables::insertVisit(c, v);
        }));
        addBill({day, QStringLiteral("Clinic"), 1000});
    }
    const auto summary = TestDatabase::await(controller.latestDateSummary());
    ASSERT_TRUE(summary);
    EXPECT_EQ(QFileInfo(*summary).fileName(), QStringLiteral("2024-04-20__Summary.pdf"));
    EXPECT_GT(QFileInfo(*summary).size(), 0);

    std::vector<std::pair<int, int>> steps;
    const QString exported = TestDatabase::await(
        controller.exportAllDates([&](int current, int total) { steps.emplace_back(current, total); }));
    EXPECT_EQ(QFileInfo(exported).fileName(), QStringLiteral("AllDates__Summary.pdf"));
    // The all-dates file lands in the controller's exports folder.
    EXPECT_EQ(QFileInfo(exported).absolutePath(), QFileInfo(controller.exportsDir()).absoluteFilePath());
    EXPECT_GT(QFileInfo(exported).size(), 0);
    ASSERT_FALSE(steps.empty());
    // The final progress step reports current equal to total.
    EXPECT_EQ(steps.back().first, steps.back().second);
}

// Every call on a controller without a store fails with the same message. runAudit reports it in
// the outcome; all the others throw it.
TEST_F(FindingsControllerTest, EveryOperationFailsPlainlyWithoutAStore)
{
    FindingsController none(nullptr, m_notifications, vault());
    const QString expected = QStringLiteral("The database is not available");
    // Returns the message of whatever the call throws, or an empty string when it does not throw,
    // so a call that succeeds fails the comparison.
    const auto failure = [](auto &&run) -> QString {
        try {
            run();
        } catch (...) {
            return exceptionMessage(std::current_exception());
        }
        return {};
    };
    EXPECT_EQ(failure([&] { TestDatabase::await(none.loadFindings()); }), expected);
    EXPECT_EQ(failure([&] { TestDatabase::await(none.countBills()); }), expected);
    EXPECT_EQ(failure([&] { TestDatabase::await(none.deleteFlag(1)); }), expected);
    EXPECT_EQ(failure([&] { TestDatabase::await(none.exportAllDates({})); }), expected);
    EXPECT_EQ(failure([&] { TestDatabase::await(none.latestDateSummary()); }), expected);
    EXPECT_EQ(failure([&] { TestDatabase::await(none.compareEob(1)); }), expected);
    const auto outcome = TestDatabase::await(none.runAudit({}));
    EXPECT_EQ(outcome.failure, std::optional<QString>(expected));
}

TEST_F(FindingsControllerTest, ComparesABillWithItsEob)
{
    const qint64 bill = addBill({QStringLiteral("2024-03-01"), QStringLiteral("A"), 12500});
    // The controller passes on the same status texts as EobMatchService, here for a bill with no
    // EOB and for an unknown id.
    EXPECT_EQ(TestDatabase::await(controller.compareEob(bill)), QStringLiteral("No EOB Found"));
    EXPECT_EQ(TestDatabase::await(controller.compareEob(999)), QStringLiteral("No Bill Found"));
}

} // namespace
