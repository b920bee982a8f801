/*
 * Tests the audit run end to end through AuditFixture, and its stages one by one. These cover
 * matching bills to EOBs by a ±3-day window, a money tolerance and provider names; duplicate and
 * double-charge clusters; and unbundling rules read from rule files. They also cover the progress
 * reports, log lines, history row and single notification of each run, and what a failing stage, a
 * locked insert or a killed run leaves in the store. Pure helpers are called directly. For the
 * matching and rule stages, AuditServiceTestAccess compares the service's output with a literal
 * loop over random data. ScopedTimeZone lets day counts be checked across daylight-saving changes.
 */
#include "services/audit_test_support.h"

#include "services/audit/bill_cluster_detector.h"

#include "base/debug_log.h"
#include "services/parsing/text_rules.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <ctime>
#include <random>

using json = nlohmann::ordered_json;

// Reaches the pure parts of the stages, to hold the indexed versions against the literal loops.
struct AuditServiceTestAccess {
    // A comparable copy of a pending flag. The details are dumped to text, so equality checks
    // every value and, with ordered_json, the key order too.
    struct Flag {
        qint64 billId;
        std::string details;
        QString type;
        double score;
        bool operator==(const Flag &) const = default;
    };
    // Keeps the service's order, so comparisons also check the order in which flags are produced.
    static std::vector<Flag> convert(const std::vector<AuditService::PendingFlag> &flags)
    {
        std::vector<Flag> out;
        for (const auto &f : flags)
            out.push_back({f.billId, f.details.dump(), f.flagType, f.score});
        return out;
    }
    static std::vector<Flag> ruleFlags(const std::vector<BillsLocalData> &bills, const std::vector<Rule> &rules)
    {
        return convert(AuditService::ruleFlags(bills, rules));
    }
    static std::vector<Flag> matchFlags(
        const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs)
    {
        return convert(AuditService::matchFlags(bills, eobs).flags);
    }
};

namespace {

// Throws through optional::value when a flag has no details, failing the test instead of parsing
// nothing.
json details(const FlagsLocalData &flag)
{
    return json::parse(flag.detailsJson.value().toStdString());
}

// Bill ids in the order the flags are stored, so a comparison checks both which bills and in what
// order.
std::vector<qint64> billIds(const std::vector<FlagsLocalData> &flags)
{
    std::vector<qint64> ids;
    for (const auto &f : flags)
        ids.push_back(f.billId);
    return ids;
}

// Sets TZ for the lifetime of the object and restores the previous zone afterwards.
class ScopedTimeZone {
public:
    // Records whether TZ was set, and its old value, before overwriting it. tzset makes the C
    // library's local time follow the new zone at once, which dayDifference depends on.
    explicit ScopedTimeZone(const char *tz) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // Unsets TZ when there was none before, rather than leaving an empty value behind. It
        // calls tzset again so that later tests run in their own zone.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

// ---- the run -------------------------------------------------------------------------------------

TEST_F(AuditFixture, EmptyStoreCompletesWithProgressLogHistoryAndNotification)
{
    // runAudit returns the error text, which is empty on success.
    ASSERT_FALSE(runAudit());

    // Each stage reports once as it starts and once as it ends. Matching runs from 0.15 to 0.20,
    // duplicates from 0.55 to 0.60, double charges from 0.65 to 0.70 and rules from 0.85 to 0.90.
    // Three shorter stages of 0.03 each follow, then 1.0 when done.
    const std::vector<std::pair<double, QString>> expected {
        {0.15, QStringLiteral("Matching Bills ↔ EOBs...")},
        {0.20, QStringLiteral("Matching Bills ↔ EOBs...")},
        {0.55, QStringLiteral("Detecting Duplicates...")},
        {0.60, QStringLiteral("Detecting Duplicates...")},
        {0.65, QStringLiteral("Detecting Double Charges...")},
        {0.70, QStringLiteral("Detecting Double Charges...")},
        {0.85, QStringLiteral("Applying Rules...")},
        {0.90, QStringLiteral("Applying Rules...")},
        {0.90, QStringLiteral("Comparing Patient Shares...")},
        {0.93, QStringLiteral("Comparing Patient Shares...")},
        {0.93, QStringLiteral("Checking Denied Services...")},
        {0.96, QStringLiteral("Checking Denied Services...")},
        {0.96, QStringLiteral("Checking Services Against EOBs...")},
        {0.99, QStringLiteral("Checking Services Against EOBs...")},
        {1.0, QStringLiteral("Complete!")},
    };
    // The count is exact, so an added or dropped report fails here before the values are compared.
    ASSERT_EQ(m_progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Progress is a double, so it is compared within a small tolerance rather than exactly.
        EXPECT_NEAR(m_progress[i].progress, expected[i].first, 1e-9) << i;
        EXPECT_EQ(m_progress[i].label, expected[i].second) << i;
    }
    // Each report carries the whole log so far; the last one the complete log.
    EXPECT_TRUE(m_progress[0].log.endsWith(QStringLiteral("Started: Matching Bills ↔ EOBs...")));
    EXPECT_EQ(m_progress.back().log, m_log.join(QLatin1Char('\n')));

    // Every stored log line starts with a "[HH:MM:SS] " stamp, while the messages compared below
    // carry none.
    const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
    for (const QString &line : m_log)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();

    const QStringList m = messages();
    // A Finished line ends with the stage's time in seconds to one decimal, so only the stage name
    // is captured and compared.
    const QRegularExpression finished(QStringLiteral("^Finished: (.*) \\(completed in \\d+\\.\\ds\\)$"));
    // Indices not checked below hold the remaining stages' Started and Finished lines.
    ASSERT_GE(m.size(), 31);
    EXPECT_EQ(m[0], QStringLiteral("🔍 Starting audit..."));
    EXPECT_EQ(m[1], QStringLiteral("✓ Cleared existing flags"));
    EXPECT_EQ(m[2], QStringLiteral("Started: Matching Bills ↔ EOBs..."));
    EXPECT_EQ(m[3], QStringLiteral("📋 Processing 0 bills and 0 EOBs"));
    EXPECT_EQ(m[4], QStringLiteral("✓ Matched 0 of 0 bills"));
    EXPECT_EQ(finished.match(m[5]).captured(1), QStringLiteral("Matching Bills ↔ EOBs..."));
    EXPECT_EQ(m[7], QStringLiteral("📋 Checking 0 bills for duplicates"));
    EXPECT_EQ(m[8], QStringLiteral("✓ No duplicates detected"));
    EXPECT_EQ(m[11], QStringLiteral("📋 Checking 0 bills for double charges"));
    EXPECT_EQ(m[12], QStringLiteral("✓ No double charges detected"));
    EXPECT_EQ(m[15], QStringLiteral("📋 Loaded 0 rules from _Rules directory"));
    EXPECT_EQ(m[16], QStringLiteral("⚠️ No rules found. Create CSV/JSON files in _Rules directory."));
    EXPECT_EQ(m[18], QStringLiteral("Started: Comparing Patient Shares..."));
    EXPECT_EQ(
        m[19], QStringLiteral("📋 0 bills have EOBs of their provider; 0 of 0 billed services found on EOB lines"));
    EXPECT_EQ(m[20], QStringLiteral("✓ No bills ask more than the EOB's patient share"));
    EXPECT_EQ(finished.match(m[21]).captured(1), QStringLiteral("Comparing Patient Shares..."));
    EXPECT_EQ(m[22], QStringLiteral("Started: Checking Denied Services..."));
    EXPECT_EQ(m[23], QStringLiteral("✓ No denied services detected"));
    EXPECT_EQ(m[25], QStringLiteral("Started: Checking Services Against EOBs..."));
    EXPECT_EQ(m[26], QStringLiteral("✓ Every billed service is on its EOB"));
    EXPECT_EQ(finished.match(m[27]).captured(1), QStringLiteral("Checking Services Against EOBs..."));
    EXPECT_EQ(m[28], QStringLiteral("✅ Audit completed successfully"));
    EXPECT_EQ(m[29], QStringLiteral("📊 Total flags found: 0"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^⏱️ Total duration: \\d+\\.\\ds$")).match(m[30]).hasMatch());

    // With no flags, the notice goes to the audit channel at normal priority, not to the flags
    // channel used when there are findings.
    const auto notes = m_notifications.notifications();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].title(), QStringLiteral("Audit complete"));
    EXPECT_EQ(notes[0].message(), QStringLiteral("No findings: nothing on your bills needs a call."));
    EXPECT_EQ(notes[0].channel(), NotificationChannel::audit);
    EXPECT_EQ(notes[0].priority(), NotificationPriority::normal);
    EXPECT_FALSE(notes[0].read());

    struct Run {
        qint64 total;
        QString summary;
        QString log;
        double duration;
        bool completed;
    };
    const Run run = TestDatabase::await(db().run([](SqlConnection &c) {
        // completed_at >= started_at comes back as 1 or 0, so the check works without knowing how
        // the times are stored.
        auto q = c.query(QStringLiteral("SELECT total_flags_found, stage_summary, log_text, duration_seconds, "
                                        "completed_at >= started_at FROM audit_runs_local"));
        // Exactly one history row per run.
        EXPECT_TRUE(q.next());
        Run r {q.int64(0), q.text(1), q.text(2), q.real(3), q.int64(4) == 1};
        EXPECT_FALSE(q.next());
        return r;
    }));
    EXPECT_EQ(run.total, 0);
    // The double-charge stage runs but is not named in the summary.
    EXPECT_EQ(run.summary,
        QStringLiteral("{\"stage1\":\"Matching Bills ↔ EOBs\",\"stage2\":\"Detecting Duplicates\","
                       "\"stage3\":\"Applying Rules\",\"totalFlags\":0}"));
    EXPECT_EQ(run.log, m_log.join(QLatin1Char('\n')));
    EXPECT_GE(run.duration, 0.0);
    EXPECT_TRUE(run.completed);
}

TEST_F(AuditFixture, ClearsOldFlagsAndCountsTheNewOnesInTheSummary)
{
    // One bill with no EOB gives one MISSING_EOB per run.
    addBill({QStringLiteral("2024-03-10"), QStringLiteral("Valley Clinic"), 12500});
    ASSERT_FALSE(runAudit());
    // The audit runs twice. A single flag afterwards shows the second run replaced the first run's
    // flags rather than adding to them.
    ASSERT_FALSE(runAudit());
    ASSERT_EQ(flags().size(), 1u);
    // ORDER BY id DESC makes scalar read the newest run's row.
    const QString summary = TestDatabase::await(db().run([](SqlConnection &c) {
        return std::get<QString>(
            c.scalar(QStringLiteral("SELECT stage_summary FROM audit_runs_local ORDER BY id DESC")));
    }));
    EXPECT_EQ(summary,
        QStringLiteral("{\"stage1\":\"Matching Bills ↔ EOBs\",\"stage2\":\"Detecting Duplicates\","
                       "\"stage3\":\"Applying Rules\",\"totalFlags\":1}"));
    EXPECT_TRUE(messages().contains(QStringLiteral("📊 Total flags found: 1")));
}

TEST_F(AuditFixture, OneNotificationPerAuditInPlainWordsWithTheGravestPriority)
{
    struct Case {
        const char *name;
        std::vector<BillSpec> bills;
        QString title;
        QString message;
        NotificationPriority priority;
        const char *meta;
    };
    // Two bills without description a month apart only miss their EOBs. Sharing the description
    // "Visit" a day apart makes them duplicates, but the second has no amount, so they are no
    // double charge. Equal amounts a day apart without description are a double charge, which
    // raises the priority to high. The meta lists the counts in the order the stages found them.
    const std::vector<Case> cases {
        {"one type of warning",
            {{QStringLiteral("2024-03-01"), std::nullopt, 100}, {QStringLiteral("2024-04-01"), std::nullopt, 200}},
            QStringLiteral("Audit complete: 2 findings"),
            QStringLiteral("2 Missing EOB. Open Findings to review them."), NotificationPriority::normal,
            R"({"totalFlags":2,"counts":{"MISSING_EOB":2}})"},
        {"two types in one entry",
            {{QStringLiteral("2024-03-01"), std::nullopt, 100, QStringLiteral("Visit")},
                {QStringLiteral("2024-03-02"), std::nullopt, std::nullopt, QStringLiteral("Visit")}},
            QStringLiteral("Audit complete: 4 findings"),
            QStringLiteral("2 Missing EOB, 2 Duplicate. Open Findings to review them."), NotificationPriority::normal,
            R"({"totalFlags":4,"counts":{"MISSING_EOB":2,"DUPLICATE":2}})"},
        {"a critical finding raises the priority",
            {{QStringLiteral("2024-03-01"), std::nullopt, 100}, {QStringLiteral("2024-03-02"), std::nullopt, 100}},
            QStringLiteral("Audit complete: 4 findings"),
            QStringLiteral("2 Missing EOB, 2 Double Charge. Open Findings to review them."), NotificationPriority::high,
            R"({"totalFlags":4,"counts":{"MISSING_EOB":2,"DOUBLE_CHARGE":2}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Bills are removed between cases; the audit clears the previous flags itself.
        TestDatabase::await(
            db().run([](SqlConnection &conn) { conn.exec(QStringLiteral("DELETE FROM bills_local")); }));
        // Empties the notification list so each case sees only its own entry.
        m_notifications.clearAll();
        for (const auto &b : c.bills)
            addBill(b);
        ASSERT_FALSE(runAudit());
        const auto notes = m_notifications.notifications();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].title(), c.title);
        EXPECT_EQ(notes[0].message(), c.message);
        EXPECT_FALSE(notes[0].read());
        EXPECT_EQ(notes[0].channel(), NotificationChannel::flags);
        EXPECT_EQ(notes[0].priority(), c.priority);
        EXPECT_FALSE(notes[0].persistent());
        EXPECT_EQ(notes[0].id().size(), 36);
        // The meta is compared as dumped text, so the order of the counts is part of the
        // expectation.
        EXPECT_EQ(notes[0].meta()->dump(), c.meta);
    }
    // A second audit adds one entry, not one per type again.
    ASSERT_FALSE(runAudit());
    EXPECT_EQ(m_notifications.notifications().size(), 2);
}

TEST_F(AuditFixture, FailingStageIsLoggedTwiceReportedAndRethrown)
{
    // The same description on consecutive days makes both bills duplicates, so the duplicates
    // stage has flags to write when the trigger stops it.
    addBill({QStringLiteral("2024-03-01"), QStringLiteral("A"), 100, QStringLiteral("Visit")});
    addBill({QStringLiteral("2024-03-02"), QStringLiteral("A"), std::nullopt, QStringLiteral("Visit")});
    // The second stage cannot write its flags.
    exec(QStringLiteral("CREATE TRIGGER fail_duplicates BEFORE INSERT ON flags_local WHEN NEW.flag_type = 'DUPLICATE' "
                        "BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END"));
    DebugLog::Capture debug;
    // The trigger's message comes back with the "Exception: " prefix the service gives its error
    // text.
    const auto error = runAudit();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, QStringLiteral("Exception: disk quota exceeded"));

    const QStringList m = messages();
    // Logged twice means once in the stage's error line, with its elapsed time, and once as the
    // audit's failure line. Each of the two appears only once.
    EXPECT_EQ(m.filter(QRegularExpression(QStringLiteral("^⚠️ Error in "))).size(), 1);
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral(
            "^⚠️ Error in Detecting Duplicates\\.\\.\\. after \\d+\\.\\ds: Exception: disk quota exceeded$"))
                    .match(m.filter(QStringLiteral("Error in")).first())
                    .hasMatch());
    EXPECT_EQ(
        m.filter(QRegularExpression(QStringLiteral("^❌ Audit failed: Exception: disk quota exceeded$"))).size(), 1);
    // The last line is the failure's duration. No stage after the failing one starts, so nothing
    // about double charges is logged.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^⏱️ Failed after: \\d+\\.\\ds$")).match(m.last()).hasMatch());
    EXPECT_FALSE(m.filter(QStringLiteral("Double Charges")).size());
    // The stack trace goes to the debug log only, and only once.
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("Audit error stack trace: ")).size(), 1);

    ASSERT_FALSE(m_progress.empty());
    // The last progress report reads "Error" at 1.0 and still carries the whole log.
    EXPECT_EQ(m_progress.back().label, QStringLiteral("Error"));
    EXPECT_DOUBLE_EQ(m_progress.back().progress, 1.0);
    EXPECT_EQ(m_progress.back().log, m_log.join(QLatin1Char('\n')));

    // The first stage's flags are dropped with the run: the stored set stays as the last complete
    // run left it (none here). The run is recorded as failed, with no flags.
    EXPECT_EQ(flags().size(), 0u);
    const auto recorded = TestDatabase::await(db().run([](SqlConnection &c) {
        auto q = c.query(
            QStringLiteral("SELECT total_flags_found, stage_summary, completed_at IS NOT NULL FROM audit_runs_local"));
        EXPECT_TRUE(q.next());
        auto row = std::make_tuple(q.int64(0), q.text(1), q.int64(2));
        EXPECT_FALSE(q.next()) << "one row per run";
        return row;
    }));
    // No flags are counted, completed_at is set at the failure, and the summary is marked failed.
    EXPECT_EQ(std::get<0>(recorded), 0);
    EXPECT_EQ(std::get<1>(recorded),
        QStringLiteral("{\"stage1\":\"Matching Bills ↔ EOBs\",\"stage2\":\"Detecting Duplicates\","
                       "\"stage3\":\"Applying Rules\",\"totalFlags\":0,\"status\":\"failed\"}"));
    EXPECT_EQ(std::get<2>(recorded), 1);

    const auto notes = m_notifications.notifications();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].title(), QStringLiteral("Audit failed"));
    EXPECT_EQ(notes[0].message(),
        QStringLiteral("The audit stopped (disk quota exceeded). The findings of the last complete audit are kept."));
    EXPECT_EQ(notes[0].channel(), NotificationChannel::audit);
    EXPECT_EQ(notes[0].priority(), NotificationPriority::high);
}

TEST_F(AuditFixture, HistoryRowThatCannotBeSavedDoesNotFailTheRun)
{
    // With the history table gone, only the saving of the run's row can fail.
    exec(QStringLiteral("DROP TABLE audit_runs_local"));
    DebugLog::Capture debug;
    EXPECT_FALSE(runAudit());
    // The failure is written to the debug log, and the run still ends with Complete.
    EXPECT_EQ(
        debug.linesStartingWith(QStringLiteral("⚠️ Failed to save audit run history: Exception: ")).size(), 1);
    EXPECT_EQ(m_progress.back().label, QStringLiteral("Complete!"));
}

// Each case drives the retry of one flag insert through a trigger that reports SQLite's lock
// error.
TEST_F(AuditFixture, LockedInsertsAreRetriedAfter100And200Ms)
{
    struct Case {
        const char *name;
        int lockedReports; // how many times the insert of the second flag reports a lock
        bool fails;
        // Retry delays in milliseconds, as recorded by the fixture's retry wait, in order.
        std::vector<int> waits;
        QString failure;
    };
    const std::vector<Case> cases {
        {"two locks then success", 2, false, {100, 200}, {}},
        {"three locks fail the run", 3, true, {100, 200}, QStringLiteral("Exception: database is locked")},
        {"other errors are not retried", -1, true, {}, QStringLiteral("Exception: constraint failed")},
    };
    // Three bills with no EOBs give one MISSING_EOB each, written in bill order; the trigger only
    // ever stops the second.
    const qint64 b1 = addBill({QStringLiteral("2024-03-01")});
    const qint64 b2 = addBill({QStringLiteral("2024-03-02")});
    const qint64 b3 = addBill({QStringLiteral("2024-03-03")});
    exec(QStringLiteral("CREATE TABLE lock_budget (n INTEGER)"));
    for (const Case &c : cases) {
        // The cases run in order on the same bills. The first one, which succeeds, leaves the
        // complete set that the failing cases must keep.
        SCOPED_TRACE(c.name);
        m_waits.clear();
        // Resetting the flags_local sequence is what lets the successful case expect ids 1 to 3.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS fake_lock; DELETE FROM lock_budget; "
                            "DELETE FROM sqlite_sequence WHERE name = 'flags_local'"));
        // The budget is how many times the insert reports a lock before it goes through.
        if (c.lockedReports >= 0) {
            // RAISE(FAIL) keeps the trigger's own update, so the budget goes down with every report.
            exec(QStringLiteral("INSERT INTO lock_budget VALUES (%1); "
                                "CREATE TRIGGER fake_lock BEFORE INSERT ON flags_local "
                                "WHEN NEW.bill_id = %2 AND (SELECT n FROM lock_budget) > 0 BEGIN "
                                "UPDATE lock_budget SET n = n - 1; SELECT RAISE(FAIL, 'database is locked'); END")
                     .arg(c.lockedReports)
                     .arg(b2));
        } else {
            // A failure with any other message fails the run at once, with no wait.
            exec(QStringLiteral("CREATE TRIGGER fake_lock BEFORE INSERT ON flags_local WHEN NEW.bill_id = %1 BEGIN "
                                "SELECT RAISE(FAIL, 'constraint failed'); END")
                     .arg(b2));
        }
        const auto error = runAudit();
        // Two locks cost waits of 100 and 200 ms, and the third attempt succeeds. With three locks
        // the third attempt fails as well, and no third wait is made.
        EXPECT_EQ(m_waits, c.waits);
        const auto written = flags();
        if (c.fails) {
            ASSERT_TRUE(error);
            EXPECT_EQ(*error, c.failure);
            // The set of the last complete run stays whole; nothing of the failed run is kept.
            EXPECT_EQ(billIds(written), (std::vector<qint64> {b1, b2, b3}));
        } else {
            EXPECT_FALSE(error);
            // Written once each, in order, with the ids one-by-one inserts would give.
            EXPECT_EQ(billIds(written), (std::vector<qint64> {b1, b2, b3}));
            std::vector<qint64> ids;
            for (const auto &f : written)
                ids.push_back(f.id);
            EXPECT_EQ(ids, (std::vector<qint64> {1, 2, 3}));
        }
    }
}

TEST_F(AuditFixture, RunKilledMidwayLeavesTheLastCompleteSetAndReadsAsFailed)
{
    // Two bills without EOBs: the first run stores their two MISSING_EOB flags as the complete
    // set.
    addBill({QStringLiteral("2024-03-01")});
    const qint64 b2 = addBill({QStringLiteral("2024-03-02")});
    ASSERT_FALSE(runAudit());
    const std::vector<qint64> complete = billIds(flags());
    ASSERT_EQ(complete.size(), 2u);

    // The next run, with one more bill, stalls at a lock on its second flag; then the process dies
    // (its connection closes). The run and its service are never resumed, as after a kill.
    addBill({QStringLiteral("2024-03-03")});
    // Every insert of b2's flag reports a lock, so the run keeps reaching its retry wait.
    exec(QStringLiteral("CREATE TRIGGER fake_lock BEFORE INSERT ON flags_local WHEN NEW.bill_id = %1 "
                        "BEGIN SELECT RAISE(FAIL, 'database is locked'); END")
             .arg(b2));
    // Never deleted, like the task below, so the test never tears down the suspended run.
    auto *service = new AuditService(db(), m_notifications, vault());
    bool waiting = false;
    // The replaced wait records that the run reached a retry, then sleeps far longer than the test
    // lasts, so the run stalls there.
    service->setRetryWait([&waiting](std::chrono::milliseconds) -> QCoro::Task<void> {
        waiting = true;
        co_await QCoro::sleepFor(std::chrono::hours(24));
    });
    auto *run = new QCoro::Task<void>(service->runAudit({}));
    QElapsedTimer timer;
    timer.start();
    // Pumps events for up to ten seconds until the run reaches its first retry.
    while (!waiting && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(waiting);
    m_t.reopen();

    EXPECT_EQ(billIds(flags()), complete) << "no flag of the killed run is visible";
    const auto last = TestDatabase::await(db().run([](SqlConnection &c) {
        auto q = c.query(
            QStringLiteral("SELECT completed_at IS NULL, stage_summary FROM audit_runs_local ORDER BY id DESC"));
        EXPECT_TRUE(q.next());
        return std::make_pair(q.int64(0), q.text(1));
    }));
    // A run that never finishes already reads as failed: its newest row has no completed_at, and
    // its summary carries the failed status.
    EXPECT_EQ(last.first, 1);
    EXPECT_TRUE(last.second.endsWith(QStringLiteral(",\"status\":\"failed\"}"))) << last.second.toStdString();
    (void)run; // a killed run never ends: left suspended on purpose
}

TEST_F(AuditFixture, DefaultRetryWaitUsesATimer)
{
    // The real wait: a lock reported once costs one 100 ms timer, and the run still completes.
    addBill({QStringLiteral("2024-03-01")});
    // The budget lets exactly one insert report a lock.
    exec(QStringLiteral("CREATE TABLE lock_budget (n INTEGER); INSERT INTO lock_budget VALUES (1); "
                        "CREATE TRIGGER fake_lock BEFORE INSERT ON flags_local WHEN (SELECT n FROM lock_budget) > 0 "
                        "BEGIN UPDATE lock_budget SET n = n - 1; SELECT RAISE(FAIL, 'database is locked'); END"));
    // No setRetryWait here, so the service's own timer wait runs.
    AuditService service(db(), m_notifications, vault());
    EXPECT_FALSE(runAudit(service));
    // The single bill's MISSING_EOB is written after the one retry.
    EXPECT_EQ(flags().size(), 1u);
}

// ---- bill-to-EOB matching --------------------------------------------------------------------------

TEST_F(AuditFixture, MatchingWindowToleranceAndProviders)
{
    const QString day = QStringLiteral("2024-03-10");
    struct Case {
        const char *name;
        BillSpec bill;
        std::vector<EobSpec> eobs;
        QString expectedType; // empty: no flag
        QString expectedDetails;
    };
    // The window is ±3 days by dayDifference. For a $100.00 bill the tolerance is $25.00, so
    // $75.00 fits and $74.99 does not; for $1,000.00 it is $100.00. A bill without an amount is
    // never a mismatch. EOBs naming another provider are dropped while one of the same provider,
    // or one naming none, remains. If none remains, all candidates stay and the flag reports
    // providerMismatch.
    const std::vector<Case> cases {
        {"EOB three days later is in the window", {day, std::nullopt, 10000},
            {{QStringLiteral("2024-03-13"), QStringLiteral("$100.00")}}, {}, {}},
        {"EOB three days earlier is in the window", {day, std::nullopt, 10000},
            {{QStringLiteral("2024-03-07"), QStringLiteral("$100.00")}}, {}, {}},
        {"EOB four days later is not", {day, QStringLiteral("Valley Clinic"), 12500},
            {{QStringLiteral("2024-03-14"), QStringLiteral("$125.00")}}, QStringLiteral("MISSING_EOB"),
            QStringLiteral(
                R"({"reason":"No EOB found within ±3 days of bill date","billDate":"2024-03-10","billAmount":125.0,"billProvider":"Valley Clinic","relatedFilePaths":["/vault/bill-1.pdf"]})")},
        {"EOB with an unreadable date is never a candidate", {day, std::nullopt, 10000},
            {{QStringLiteral("March 10"), QStringLiteral("$100.00")}}, QStringLiteral("MISSING_EOB"), {}},
        {"tolerance minimum: $75.00 fits a $100.00 bill", {day, std::nullopt, 10000}, {{day, QStringLiteral("$75.00")}},
            {}, {}},
        {"tolerance minimum: $74.99 does not", {day, std::nullopt, 10000}, {{day, QStringLiteral("$74.99")}},
            QStringLiteral("EOB_MISMATCH"),
            QStringLiteral(
                R"({"reason":"EOB amount differs from billed amount","billAmount":100.0,"billProvider":null,"eobAmounts":[74.99],"tolerance":25.0,"billDate":"2024-03-10","eobMatchStatus":"Doesn't Match"})")},
        {"ten per cent of $1,000.00", {day, std::nullopt, 100000}, {{day, QStringLiteral("$900.00")}}, {}, {}},
        {"just beyond ten per cent", {day, std::nullopt, 100000}, {{day, QStringLiteral("$899.99")}},
            QStringLiteral("EOB_MISMATCH"), {}},
        {"bill without amount and an EOB: matched", {day}, {{day, QStringLiteral("$5.00")}}, {}, {}},
        {"bill without amount and no EOB", {day}, {}, QStringLiteral("MISSING_EOB"),
            QStringLiteral(
                R"({"reason":"No EOB found within ±3 days of bill date","billDate":"2024-03-10","billAmount":null,"billProvider":null,"relatedFilePaths":["/vault/bill-1.pdf"]})")},
        {"candidates without amounts", {day, std::nullopt, 10000}, {{day, QStringLiteral("no figures")}, {day}},
            QStringLiteral("EOB_MISMATCH"),
            QStringLiteral(
                R"({"reason":"EOB amount differs from billed amount","billAmount":100.0,"billProvider":null,"eobAmounts":[],"tolerance":25.0,"billDate":"2024-03-10","eobMatchStatus":"Doesn't Match"})")},
        {"unreadable bill date is skipped", {QStringLiteral("03/10/2024"), std::nullopt, 10000}, {}, {}, {}},
        {"empty bill date is skipped", {QString(), std::nullopt, 10000}, {}, {}, {}},
        {"same provider and an EOB without provider both stay candidates",
            {day, QStringLiteral("Valley Med Grp"), 10000},
            {{day, QStringLiteral("PROVIDER: Valley Medical Group\nTotal $500.00")},
                {day, std::nullopt, QStringLiteral(R"({"totalAmount":99})")}},
            {}, {}},
        {"the filter drops other providers when one is left", {day, QStringLiteral("Valley Med Grp"), 10000},
            {{day, std::nullopt, QStringLiteral(R"({"provider":"Other Clinic","totalAmount":100})")},
                {day, std::nullopt, QStringLiteral(R"({"facility":"Valley Medical Group","totalAmount":500})")}},
            QStringLiteral("EOB_MISMATCH"),
            QStringLiteral(
                R"({"reason":"EOB amount differs from billed amount","billAmount":100.0,"billProvider":"Valley Med Grp","eobAmounts":[500.0],"tolerance":25.0,"billDate":"2024-03-10","eobMatchStatus":"Doesn't Match"})")},
        {"every candidate names another provider", {day, QStringLiteral("Valley Med Grp"), 10000},
            {{day, QStringLiteral("Billed by: Other Clinic\n$100.00")},
                {QStringLiteral("2024-03-11"), std::nullopt,
                    QStringLiteral(R"({"provider":"Other Clinic","totalAmount":150.5})")}},
            QStringLiteral("EOB_MISMATCH"),
            QStringLiteral(
                R"({"reason":"Bill amount does not match EOB amount within tolerance, and provider mismatch detected","billAmount":100.0,"billProvider":"Valley Med Grp","eobAmounts":[100.0,150.5],"tolerance":25.0,"billDate":"2024-03-10","eobMatchStatus":"Doesn't Match","providerMismatch":true,"billProviderNormalized":"valley medical group"})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying sqlite_sequence and resetting m_files restarts ids and file numbers, so each
        // case's bill is bill 1, with the path /vault/bill-1.pdf in the expected details.
        exec(QStringLiteral("DELETE FROM bills_local; DELETE FROM eobs_local; DELETE FROM sqlite_sequence"));
        m_files = 0;
        addBill(c.bill);
        for (const auto &e : c.eobs)
            addEob(e);
        ASSERT_FALSE(runAudit());
        const auto written = flags();
        if (c.expectedType.isEmpty()) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].flagType, c.expectedType);
        // MISSING_EOB and provider-mismatch flags score 0.9; plain amount mismatches score 0.8.
        const bool higher
            = c.expectedType == QLatin1String("MISSING_EOB") || details(written[0]).contains("providerMismatch");
        EXPECT_DOUBLE_EQ(*written[0].score, higher ? 0.9 : 0.8);
        if (!c.expectedDetails.isEmpty()) {
            EXPECT_EQ(*written[0].detailsJson, c.expectedDetails);
        }
    }
}

TEST_F(AuditFixture, MatchingLogCountsSkippedBillsOnlyInTheTotal)
{
    // Bill 1 matches the EOB, and bill 2 lies ten days away. Bill 3 is within the window but is
    // $500.00 against $100.00, and bill 4's date cannot be read.
    addBill({QStringLiteral("2024-03-10"), std::nullopt, 10000});
    addBill({QStringLiteral("2024-03-20"), std::nullopt, 10000});
    addBill({QStringLiteral("2024-03-11"), std::nullopt, 50000});
    addBill({QStringLiteral("not a date"), std::nullopt, 10000});
    addEob({QStringLiteral("2024-03-10"), QStringLiteral("$100.00")});
    ASSERT_FALSE(runAudit());
    const QStringList m = messages();
    EXPECT_TRUE(m.contains(QStringLiteral("📋 Processing 4 bills and 1 EOBs")));
    // The unreadable bill counts in "of 4" but in neither warning.
    EXPECT_TRUE(m.contains(QStringLiteral("✓ Matched 1 of 4 bills")));
    EXPECT_TRUE(m.contains(QStringLiteral("⚠️ Found 1 bills with missing EOBs")));
    EXPECT_TRUE(m.contains(QStringLiteral("⚠️ Found 1 bills with amount mismatches")));
}

TEST(AuditHelpers, ParseDate)
{
    struct Case {
        const char *text;
        QDate expected; // invalid: null
    };
    // Exactly three dash-separated numbers are read. A month or day out of range rolls over: month
    // 13 is January of the next year, and 30 February is 1 March in a leap year. Day 0 is the last
    // day of the month before, and month 0 is December of the year before. Anything else gives no
    // date, US-style dates included.
    const std::vector<Case> cases {
        {"2024-03-07", QDate(2024, 3, 7)},
        {"2024-3-7", QDate(2024, 3, 7)},
        {"2024-13-01", QDate(2025, 1, 1)},
        {"2024-02-30", QDate(2024, 3, 1)},
        {"2024-03-00", QDate(2024, 2, 29)},
        {"2024-00-15", QDate(2023, 12, 15)},
        {"2024-03", {}},
        {"2024-03-07-01", {}},
        {"2024-03-07T10:00", {}},
        {"2024-03-x", {}},
        {"", {}},
        {"--", {}},
        {"03/07/2024", {}},
    };
    for (const Case &c : cases) {
        const auto parsed = AuditService::_parseDate(QString::fromUtf8(c.text));
        if (c.expected.isValid()) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(*parsed, c.expected) << c.text;
        } else {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
}

TEST_F(AuditFixture, DayDifferenceIsElapsedTimeAcrossDaylightSaving)
{
    // Clocks go forward on 10 March 2024 in this zone: 8 to 12 March is 3 days 23 hours.
    ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    const QDate from(2024, 3, 8);
    const QDate to(2024, 3, 12);
    // dayDifference counts whole elapsed days and drops the remainder in both directions, so 3
    // days 23 hours gives 3 and its reverse gives -3, not -4.
    EXPECT_EQ(AuditService::dayDifference(from, to), 3);
    EXPECT_EQ(AuditService::dayDifference(to, from), -3);
    // The day of the change itself lasts 23 hours.
    EXPECT_EQ(AuditService::dayDifference(QDate(2024, 3, 10), QDate(2024, 3, 11)), 0);
    // Back in autumn the extra hour does not add a day: 1 to 5 November is 4 days 1 hour.
    EXPECT_EQ(AuditService::dayDifference(QDate(2024, 11, 1), QDate(2024, 11, 5)), 4);

    // So the audit takes such an EOB as a candidate, and the clusters take such bills together.
    addBill({QStringLiteral("2024-03-08"), std::nullopt, 10000, QStringLiteral("Visit")});
    addBill({QStringLiteral("2024-03-12"), std::nullopt, 10000, QStringLiteral("Visit")});
    addEob({QStringLiteral("2024-03-12"), QStringLiteral("$100.00")});
    ASSERT_FALSE(runAudit());
    EXPECT_TRUE(flagsOfType(QStringLiteral("MISSING_EOB")).empty());
    EXPECT_EQ(flagsOfType(QStringLiteral("DUPLICATE")).size(), 2u);
    EXPECT_EQ(flagsOfType(QStringLiteral("DOUBLE_CHARGE")).size(), 2u);
}

TEST(AuditHelpers, NormalizeProvider)
{
    // Text is lower-cased, punctuation and non-ASCII letters become spaces, and runs of white
    // space collapse. Whole-word abbreviations are spelled out: med, ctr, grp, hosp, assoc, sys
    // and prac, and healthcare becomes two words. "Medford" keeps its "med" because only whole
    // words change.
    const std::vector<std::pair<const char *, const char *>> cases {
        {"St. Mary's Med. Ctr", "st mary s medical center"},
        {"st marys medical center", "st marys medical center"},
        {"Valley Med Grp", "valley medical group"},
        {"VALLEY MEDICAL GROUP", "valley medical group"},
        {"  Mercy\tHosp  Assoc ", "mercy hospital associates"},
        {"Acme Healthcare Sys", "acme health care system"},
        {"Bayside Prac", "bayside practice"},
        {"Medford Clinic", "medford clinic"},
        {"Dr. Ñoño's Clínica", "dr o o s cl nica"},
        {"", ""},
        {"...", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(AuditService::_normalizeProvider(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(AuditHelpers, ExtractAmountFromEob)
{
    struct Case {
        std::optional<QString> raw;
        std::optional<QString> json;
        std::optional<qint64> expected;
    };
    // A numeric totalAmount in the structured JSON wins over the raw text. A string total, a JSON
    // array or unparsable JSON falls back to the raw text. There the first money figure counts:
    // dashed claim numbers and dates are passed over, "$1,234.56" gives 123456, and "$155.00"
    // beats the later "$120.00". With neither source yielding a figure, the result is empty.
    const std::vector<Case> cases {
        {QStringLiteral("Total $999.00"), QStringLiteral(R"({"totalAmount":150.5})"), 15050},
        {std::nullopt, QStringLiteral(R"({"totalAmount":12})"), 1200},
        {QStringLiteral("Claim 2024-0117, paid $45.00"), std::nullopt, 4500}, // the claim number is no money
        {QStringLiteral("Billed $1,234.56 allowed 980.10"), std::nullopt, 123456},
        {QStringLiteral("Claim 77310-2291\nDate of service 03/04/2024\nAmount billed $155.00\nPlan paid $120.00"),
            std::nullopt, 15500},
        {QStringLiteral("Total $7.25"), QStringLiteral(R"({"totalAmount":"12"})"), 725},
        {QStringLiteral("Total $7.25"), QStringLiteral("[1, 2]"), 725},
        {QStringLiteral("Total $7.25"), QStringLiteral("{not json"), 725},
        {QStringLiteral("no figures at all"), std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral(R"({"provider":"X"})"), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EobsLocalData eob;
        eob.rawText = c.raw;
        eob.structuredLinesJson = c.json;
        EXPECT_EQ(AuditService::_extractAmountFromEob(eob), c.expected) << c.raw.value_or(QString()).toStdString();
    }
}

TEST(AuditHelpers, ExtractProviderFromEob)
{
    struct Case {
        std::optional<QString> raw;
        std::optional<QString> json;
        std::optional<QString> expected;
    };
    // JSON fields come first: provider, then facility, then billedBy, taking the first non-empty
    // string, so the number 7 is skipped. Otherwise the raw text is searched case-insensitively
    // for a label such as "Provider:", "billed by :", "SERVICE PROVIDER" or "Facility:", and the
    // name after it is trimmed.
    const std::vector<Case> cases {
        {QStringLiteral("PROVIDER: Raw Clinic\n"), QStringLiteral(R"({"provider":"Json Clinic"})"),
            QStringLiteral("Json Clinic")},
        {std::nullopt, QStringLiteral(R"({"provider":"","facility":7,"billedBy":"Billing Co"})"),
            QStringLiteral("Billing Co")},
        {QStringLiteral("Provider: Valley Medical Group\nTotal $1.00"), QStringLiteral(R"({"provider":""})"),
            QStringLiteral("Valley Medical Group")},
        {QStringLiteral("header\nbilled  by : acme & sons, inc.  \nmore"), std::nullopt,
            QStringLiteral("acme & sons, inc.")},
        {QStringLiteral("SERVICE PROVIDER Bay Clinic"), std::nullopt, QStringLiteral("Bay Clinic")},
        {QStringLiteral("Facility: St. Mary\n"), std::nullopt, QStringLiteral("St. Mary")},
        // Digits are outside the name's characters, and "$" is the very end only.
        {QStringLiteral("Provider: Clinic 42\n"), std::nullopt, std::nullopt},
        // The name's characters include white space, so the line break itself can end a short name.
        {QStringLiteral("Provider: Al\n"), std::nullopt, QStringLiteral("Al")},
        {QStringLiteral("Provider: Al\n42"), std::nullopt, std::nullopt},
        {QStringLiteral("Provider: Bay Clinic\n\n"), std::nullopt, QStringLiteral("Bay Clinic")},
        // Only ASCII letters stand for the keyword's letters.
        {QStringLiteral("ſERVICE PROVIDER Bay Clinic"), std::nullopt, QStringLiteral("Bay Clinic")},
        {QStringLiteral("ſervice: Bay Clinic"), std::nullopt, std::nullopt},
        {QStringLiteral("Total $5.00"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EobsLocalData eob;
        eob.rawText = c.raw;
        eob.structuredLinesJson = c.json;
        EXPECT_EQ(AuditService::_extractProviderFromEob(eob), c.expected) << c.raw.value_or(QString()).toStdString();
    }
}

TEST(AuditHelpers, DollarsAndSecondsText)
{
    // dollars gives a JSON number of dollars, cents / 100, with no fixed decimals: 12500 dumps as
    // 125.0 and -250 as -2.5.
    EXPECT_EQ(json(AuditService::dollars(12500)).dump(), "125.0");
    EXPECT_EQ(json(AuditService::dollars(15050)).dump(), "150.5");
    EXPECT_EQ(json(AuditService::dollars(7499)).dump(), "74.99");
    EXPECT_EQ(json(AuditService::dollars(1)).dump(), "0.01");
    EXPECT_EQ(json(AuditService::dollars(0)).dump(), "0.0");
    EXPECT_EQ(json(AuditService::dollars(-250)).dump(), "-2.5");
    EXPECT_EQ(json(AuditService::dollars(123456789)).dump(), "1234567.89");

    // secondsText rounds to one decimal with halves going up, so 0.25 gives 0.3 and 0.75 gives 0.8
    // (both exact in binary). It carries 12.96 up to 13.0.
    EXPECT_EQ(AuditService::secondsText(2.4), QStringLiteral("2.4"));
    EXPECT_EQ(AuditService::secondsText(0.0), QStringLiteral("0.0"));
    EXPECT_EQ(AuditService::secondsText(0.25), QStringLiteral("0.3"));
    EXPECT_EQ(AuditService::secondsText(0.75), QStringLiteral("0.8"));
    EXPECT_EQ(AuditService::secondsText(0.349), QStringLiteral("0.3"));
    EXPECT_EQ(AuditService::secondsText(12.96), QStringLiteral("13.0"));
}

TEST(AuditHelpers, IndexedWindowMatchesTheLiteralLoop)
{
    // Random bills and EOBs around a daylight-saving change, against the literal rule per pair.
    ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    // A fixed seed keeps the random bills and EOBs the same on every run.
    std::mt19937 rng(7);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const QStringList providers {QStringLiteral("Valley Med Grp"), QStringLiteral("Other Clinic"), QString()};
    std::vector<BillsLocalData> bills;
    std::vector<EobsLocalData> eobs;
    for (int i = 0; i < 300; ++i) {
        BillsLocalData b;
        b.id = i + 1;
        // Every 37th bill has an unreadable date. The rest fall in a 60-day span that crosses the
        // zone's spring change.
        b.visitDateFull
            = i % 37 == 0 ? QStringLiteral("bad") : QDate(2024, 2, 20).addDays(pick(60)).toString(Qt::ISODate);
        // About three bills in four get an amount, and two in three a provider, which may be the
        // empty name.
        if (pick(4))
            b.amountCents = 5000 + pick(20) * 500;
        if (pick(3))
            b.provider = providers[pick(3)];
        b.sourcePath = QStringLiteral("/b%1").arg(i);
        bills.push_back(b);
    }
    for (int i = 0; i < 25; ++i) {
        EobsLocalData e;
        e.visitDateFull = QDate(2024, 2, 20).addDays(pick(60)).toString(Qt::ISODate);
        json doc = json::object();
        if (pick(2))
            doc["totalAmount"] = 50 + pick(20) * 5;
        if (pick(2))
            doc["provider"] = providers[pick(3)].toStdString();
        e.structuredLinesJson = QString::fromStdString(doc.dump());
        eobs.push_back(e);
    }

    // The literal procedure.
    std::vector<AuditServiceTestAccess::Flag> expected;
    for (const auto &bill : bills) {
        // A bill with an unreadable date is skipped outright, with no flag.
        const auto date = AuditService::_parseDate(bill.visitDateFull);
        if (!date)
            continue;
        std::vector<const EobsLocalData *> dateCandidates;
        for (const auto &e : eobs) {
            const auto d = AuditService::_parseDate(e.visitDateFull);
            // An EOB is a date candidate when its own date parses and lies within 3 days either
            // way.
            if (d && std::llabs(AuditService::dayDifference(*date, *d)) <= 3)
                dateCandidates.push_back(&e);
        }
        if (dateCandidates.empty()) {
            json d;
            d["reason"] = "No EOB found within ±3 days of bill date";
            d["billDate"] = bill.visitDateFull.toStdString();
            d["billAmount"] = bill.amountCents ? AuditService::dollars(*bill.amountCents) : json(nullptr);
            d["billProvider"] = bill.provider ? json(bill.provider->toStdString()) : json(nullptr);
            d["relatedFilePaths"] = json::array({bill.sourcePath.toStdString()});
            expected.push_back({bill.id, d.dump(), QStringLiteral("MISSING_EOB"), 0.9});
            continue;
        }
        // With a provider, keep EOBs that name none or the same one after normalizing. When none
        // remains, all date candidates stay.
        const QString norm = bill.provider ? AuditService::_normalizeProvider(*bill.provider) : QString();
        auto candidates = dateCandidates;
        if (!norm.isEmpty()) {
            std::vector<const EobsLocalData *> kept;
            for (auto *e : dateCandidates) {
                const auto p = AuditService::_extractProviderFromEob(*e);
                if (!p || p->isEmpty() || AuditService::_normalizeProvider(*p) == norm)
                    kept.push_back(e);
            }
            if (!kept.empty())
                candidates = kept;
        }
        bool mismatch = false;
        bool fits = false;
        for (auto *e : candidates) {
            const auto p = AuditService::_extractProviderFromEob(*e);
            // A candidate naming another provider marks a mismatch and is not compared by amount.
            if (!norm.isEmpty() && p && !p->isEmpty() && AuditService::_normalizeProvider(*p) != norm) {
                mismatch = true;
                continue;
            }
            const auto amount = AuditService::_extractAmountFromEob(*e);
            if (!bill.amountCents || !amount)
                continue;
            // The first candidate within tolerance settles the match.
            if (std::llabs(*bill.amountCents - *amount) <= AuditService::amountTolerance(*bill.amountCents)) {
                fits = true;
                break;
            }
        }
        // No flag when an amount fits, or when the bill has no amount to compare.
        if (fits || !bill.amountCents)
            continue;
        json d;
        d["reason"] = mismatch
            ? "Bill amount does not match EOB amount within tolerance, and provider mismatch detected"
            : "EOB amount differs from billed amount";
        d["billAmount"] = AuditService::dollars(*bill.amountCents);
        d["billProvider"] = bill.provider ? json(bill.provider->toStdString()) : json(nullptr);
        // eobAmounts lists every candidate that yields an amount, mismatched providers included,
        // in candidate order.
        json amounts = json::array();
        for (auto *e : candidates)
            if (const auto a = AuditService::_extractAmountFromEob(*e))
                amounts.push_back(AuditService::dollars(*a));
        d["eobAmounts"] = amounts;
        d["tolerance"] = AuditService::dollars(AuditService::amountTolerance(*bill.amountCents));
        d["billDate"] = bill.visitDateFull.toStdString();
        d["eobMatchStatus"] = "Doesn't Match";
        if (mismatch) {
            d["providerMismatch"] = true;
            d["billProviderNormalized"] = norm.toStdString();
        }
        expected.push_back({bill.id, d.dump(), QStringLiteral("EOB_MISMATCH"), mismatch ? 0.9 : 0.8});
    }
    const auto actual = AuditServiceTestAccess::matchFlags(bills, eobs);
    std::map<QString, int> types;
    for (const auto &f : expected)
        ++types[f.type];
    // Both flag types must occur often enough for the comparison to exercise each path.
    EXPECT_GT(types[QStringLiteral("MISSING_EOB")], 5);
    EXPECT_GT(types[QStringLiteral("EOB_MISMATCH")], 5);
    // Flags must agree in order, bill, type, score and details text.
    EXPECT_EQ(actual, expected);
}

// ---- duplicates and double charges -----------------------------------------------------------------

TEST_F(AuditFixture, DuplicateAndDoubleChargeClusters)
{
    struct Case {
        const char *name;
        std::vector<BillSpec> bills;
        // Per flag type: the bills flagged (by position in `bills`), in order, and the cluster size of each.
        std::vector<std::pair<int, int>> duplicates;
        // Both lists follow stored order: cluster by cluster, members by id. In the anchor case,
        // bills anchor in the order they were added. 05-01 takes 05-04; then 05-10 takes 05-12,
        // and 05-07 three days before it. In the last case 05-01 finds no partner and gets no
        // flag, while 05-09 anchors a pair with 05-11.
        std::vector<std::pair<int, int>> doubleCharges;
        QString duplicateLine;
        QString doubleChargeLine;
    };
    const QString v = QStringLiteral("Office Visit");
    const QString p = QStringLiteral("Valley Clinic");
    // Duplicates need the same provider and the same description up to case and white space; a
    // trailing dot makes another description. Their amounts must agree unless one is missing.
    // Double charges need the same provider and the same amount, whatever the description.
    // Providers compare normalized, and a missing provider matches only another missing one. Each
    // cluster counts once in the log line, and every member gets a flag with the cluster's size.
    const std::vector<Case> cases {
        {"days 1, 3 and 6: only the first two",
            {{QStringLiteral("2024-05-01"), p, 100, v}, {QStringLiteral("2024-05-03"), p, 100, v},
                {QStringLiteral("2024-05-06"), p, 100, v}},
            {{0, 2}, {1, 2}}, {{0, 2}, {1, 2}}, QStringLiteral("⚠️ Found 1 duplicate pairs"),
            QStringLiteral("⚠️ Found 1 potential double charge pairs")},
        {"three on one day form one cluster",
            {{QStringLiteral("2024-05-01"), p, 100, v}, {QStringLiteral("2024-05-01"), p, 100, v},
                {QStringLiteral("2024-05-01"), p, 100, v}},
            {{0, 3}, {1, 3}, {2, 3}}, {{0, 3}, {1, 3}, {2, 3}}, QStringLiteral("⚠️ Found 1 duplicate pairs"),
            QStringLiteral("⚠️ Found 1 potential double charge pairs")},
        {"a missing amount does not separate duplicates",
            {{QStringLiteral("2024-05-01"), p, 100, v}, {QStringLiteral("2024-05-02"), p, std::nullopt, v}},
            {{0, 2}, {1, 2}}, {}, QStringLiteral("⚠️ Found 1 duplicate pairs"),
            QStringLiteral("✓ No double charges detected")},
        {"different amounts are not duplicates",
            {{QStringLiteral("2024-05-01"), p, 100, v}, {QStringLiteral("2024-05-02"), p, 200, v}}, {}, {},
            QStringLiteral("✓ No duplicates detected"), QStringLiteral("✓ No double charges detected")},
        {"description key: case and white space only",
            {{QStringLiteral("2024-05-01"), p, std::nullopt, QStringLiteral("  Office \t Visit ")},
                {QStringLiteral("2024-05-01"), p, std::nullopt, QStringLiteral("office visit")},
                {QStringLiteral("2024-05-01"), p, std::nullopt, QStringLiteral("office visit.")}},
            {{0, 2}, {1, 2}}, {}, QStringLiteral("⚠️ Found 1 duplicate pairs"),
            QStringLiteral("✓ No double charges detected")},
        {"providers written differently are one provider",
            {{QStringLiteral("2024-05-01"), QStringLiteral("Valley Med Grp"), 12500},
                {QStringLiteral("2024-05-01"), QStringLiteral("Valley Medical Group"), 12500}},
            {}, {{0, 2}, {1, 2}}, QStringLiteral("✓ No duplicates detected"),
            QStringLiteral("⚠️ Found 1 potential double charge pairs")},
        {"one without provider is another provider",
            {{QStringLiteral("2024-05-01"), QStringLiteral("Valley Med Grp"), 12500},
                {QStringLiteral("2024-05-01"), std::nullopt, 12500}},
            {}, {}, QStringLiteral("✓ No duplicates detected"), QStringLiteral("✓ No double charges detected")},
        {"two without provider are one",
            {{QStringLiteral("2024-05-01"), std::nullopt, 12500}, {QStringLiteral("2024-05-04"), std::nullopt, 12500}},
            {}, {{0, 2}, {1, 2}}, QStringLiteral("✓ No duplicates detected"),
            QStringLiteral("⚠️ Found 1 potential double charge pairs")},
        {"an unreadable date is never in a cluster",
            {{QStringLiteral("2024/05/01"), p, 100, v}, {QStringLiteral("2024/05/01"), p, 100, v}}, {}, {},
            QStringLiteral("✓ No duplicates detected"), QStringLiteral("✓ No double charges detected")},
        // 05-07 is three days from the member 05-04 but six from its anchor 05-01, so it joins the
        // cluster anchored at 05-10 instead.
        {"the anchor is tested, not the members",
            {{QStringLiteral("2024-05-01"), p, 100}, {QStringLiteral("2024-05-10"), p, 100},
                {QStringLiteral("2024-05-04"), p, 100}, {QStringLiteral("2024-05-12"), p, 100},
                {QStringLiteral("2024-05-07"), p, 100}},
            {}, {{0, 2}, {2, 2}, {1, 3}, {3, 3}, {4, 3}}, QStringLiteral("✓ No duplicates detected"),
            QStringLiteral("⚠️ Found 2 potential double charge pairs")},
        {"an unplaced bill anchors later",
            {{QStringLiteral("2024-05-01"), p, 100}, {QStringLiteral("2024-05-09"), p, 100},
                {QStringLiteral("2024-05-11"), p, 100}},
            {}, {{1, 2}, {2, 2}}, QStringLiteral("✓ No duplicates detected"),
            QStringLiteral("⚠️ Found 1 potential double charge pairs")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only bills are deleted, so ids keep rising; expected bills are found through ids rather
        // than fixed numbers.
        exec(QStringLiteral("DELETE FROM bills_local"));
        std::vector<qint64> ids;
        for (const auto &b : c.bills)
            ids.push_back(addBill(b));
        ASSERT_FALSE(runAudit());
        // An ASSERT inside the lambda returns only from the lambda, so the message checks below
        // still run.
        const auto check
            = [&](const QString &type, const std::vector<std::pair<int, int>> &want, const char *countKey) {
                  const auto got = flagsOfType(type);
                  ASSERT_EQ(got.size(), want.size()) << type.toStdString();
                  for (std::size_t i = 0; i < want.size(); ++i) {
                      EXPECT_EQ(got[i].billId, ids[want[i].first]);
                      EXPECT_EQ(details(got[i])[countKey], want[i].second);
                  }
              };
        check(QStringLiteral("DUPLICATE"), c.duplicates, "duplicateCount");
        check(QStringLiteral("DOUBLE_CHARGE"), c.doubleCharges, "doubleChargeCount");
        EXPECT_TRUE(messages().contains(c.duplicateLine));
        EXPECT_TRUE(messages().contains(c.doubleChargeLine));
    }
}

TEST_F(AuditFixture, OneBillCarriesBothClusterFlagsWithTheirDetails)
{
    // a and c share provider up to case, amount, and description up to case, two days apart. That
    // makes them both a duplicate pair and a double-charge pair, while b matches neither.
    const qint64 a = addBill(
        {QStringLiteral("2024-05-01"), QStringLiteral("Valley Clinic"), 12500, QStringLiteral("Office Visit")});
    const qint64 b = addBill({QStringLiteral("2024-05-02"), std::nullopt, 4000, QStringLiteral("X-ray")});
    const qint64 c = addBill(
        {QStringLiteral("2024-05-03"), QStringLiteral("VALLEY CLINIC"), 12500, QStringLiteral("office visit")});
    ASSERT_FALSE(runAudit());
    std::vector<std::pair<qint64, QString>> order;
    for (const auto &f : flags())
        if (f.flagType != QLatin1String("MISSING_EOB"))
            order.emplace_back(f.billId, f.flagType);
    const QString dup = QStringLiteral("DUPLICATE");
    const QString dbl = QStringLiteral("DOUBLE_CHARGE");
    // Flags come stage by stage: both duplicates before both double charges, each in bill order.
    EXPECT_EQ(order, (std::vector<std::pair<qint64, QString>> {{a, dup}, {c, dup}, {a, dbl}, {c, dbl}}));
    (void)b;

    const auto dups = flagsOfType(dup);
    // The second duplicate carries c's own provider, amount and date, the description as
    // normalized, and the ids and files of the whole cluster. Duplicates score 0.85 and double
    // charges 0.9.
    EXPECT_EQ(*dups[1].detailsJson,
        QStringLiteral(
            R"({"reason":"Same description appears multiple times: 'office visit'","provider":"VALLEY CLINIC","amount":125.0,"date":"2024-05-03","duplicateCount":2,"duplicateBillIds":[1,3],"relatedFilePaths":["/vault/bill-1.pdf","/vault/bill-3.pdf"]})"));
    EXPECT_DOUBLE_EQ(*dups[1].score, 0.85);
    const auto dbls = flagsOfType(dbl);
    EXPECT_EQ(*dbls[0].detailsJson,
        QStringLiteral(
            R"j({"reason":"Same amount $125.00 appears on multiple bills (possible double charge)","provider":"Valley Clinic","amount":125.0,"date":"2024-05-01","doubleChargeCount":2,"doubleChargeBillIds":[1,3],"relatedFilePaths":["/vault/bill-1.pdf","/vault/bill-3.pdf"]})j"));
    EXPECT_DOUBLE_EQ(*dbls[0].score, 0.9);
}

// ---- unbundling rules --------------------------------------------------------------------------------

TEST_F(AuditFixture, RulesStageFlagsBillsListingBothCodes)
{
    // The header row is not a rule. Rows with empty description and id fields, or with two codes
    // only, still count, which with the JSON rule makes 4. empty.json holds no rule and is
    // reported as skipped.
    writeRuleFile(QStringLiteral("pairs.csv"),
        "code1,code2,description,id\nA100,b200,Wellness and panel,R-1\nC300,C300,,\nZ1,Z2\n");
    writeRuleFile(QStringLiteral("more.json"), R"([{"code1":"c300","code2":"a100"}])");
    writeRuleFile(QStringLiteral("empty.json"), "[]");
    // Its codes match after trimming and ignoring case, so A100/b200, C300/C300 and c300/a100 all
    // apply: three flags on this one bill. The Z1-only bill lacks Z2, and the last bill has no
    // codes.
    const qint64 bill = addBill({QStringLiteral("2024-05-01"), std::nullopt, std::nullopt, std::nullopt,
        QStringLiteral("A100, B200 ,c300"), QStringLiteral("CPT")});
    addBill({QStringLiteral("2024-05-01"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Z1")});
    addBill({QStringLiteral("2024-05-01"), std::nullopt, std::nullopt, std::nullopt, QString()});
    ASSERT_FALSE(runAudit());

    const auto got = flagsOfType(QStringLiteral("UNBUNDLING_SUSPECT"));
    std::map<QString, QString> byRule;
    for (const auto &f : got) {
        EXPECT_EQ(f.billId, bill);
        EXPECT_DOUBLE_EQ(*f.score, 0.85);
        // Flags are keyed by rule id so each rule's details are checked whatever order they come
        // in.
        byRule[QString::fromStdString(details(f)["ruleId"].get<std::string>())] = *f.detailsJson;
    }
    ASSERT_EQ(got.size(), 3u);
    // The details keep the rule's codes as written, and the bill's codes trimmed but in their own
    // case.
    EXPECT_EQ(byRule[QStringLiteral("R-1")],
        QStringLiteral(
            R"({"reason":"Unbundling rule violation detected","ruleId":"R-1","code1":"A100","code2":"b200","description":"Wellness and panel","ruleSource":"pairs.csv","billCodes":["A100","B200","c300"],"billCodeType":"CPT"})"));
    // An empty third field is an empty description (and an empty fourth an empty id); a JSON rule
    // without one has none.
    EXPECT_EQ(json::parse(byRule[QString()].toStdString())["description"], "");
    EXPECT_EQ(json::parse(byRule[QStringLiteral("RULE-1")].toStdString())["description"], "No description");
    EXPECT_EQ(json::parse(byRule[QStringLiteral("RULE-1")].toStdString())["ruleSource"], "more.json");

    const QStringList m = messages();
    EXPECT_TRUE(m.contains(QStringLiteral("📋 Loaded 4 rules from _Rules directory")));
    EXPECT_TRUE(m.contains(QStringLiteral("⚠️ Skipped 1 invalid rule file(s)")));
    EXPECT_TRUE(m.contains(QStringLiteral("   - Skipped empty/invalid JSON: empty.json")));
    // The count matches the three flags, which here all belong to one bill.
    EXPECT_TRUE(m.contains(QStringLiteral("⚠️ Found 3 bills with rule violations")));
}

TEST_F(AuditFixture, RulesStageWithoutViolations)
{
    // A line without a header is read as a rule.
    writeRuleFile(QStringLiteral("pairs.csv"), "A100,B200\n");
    addBill({QStringLiteral("2024-05-01"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("A100")});
    ASSERT_FALSE(runAudit());
    // One code of the pair alone is not enough.
    EXPECT_TRUE(flagsOfType(QStringLiteral("UNBUNDLING_SUSPECT")).empty());
    EXPECT_TRUE(messages().contains(QStringLiteral("✓ No rule violations detected")));
}

TEST(AuditRules, IndexedRulesMatchTheLiteralLoop)
{
    // A fixed seed keeps the rules and bills the same on every run.
    std::mt19937 rng(11);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Codes that differ only by case, surrounding spaces, a no-break space or emptiness, so the
    // trimming and upper-casing of the literal loop decide each match.
    const QStringList codes {QStringLiteral("A1"), QStringLiteral("a1"), QStringLiteral(" B2 "), QStringLiteral("C3"),
        QStringLiteral("D4"), QStringLiteral("\u00A0E5"), QString(), QStringLiteral(" "), QStringLiteral("straße"),
        QStringLiteral("STRASSE")};
    std::vector<Rule> rules;
    // 400 random rules, half with a description; a rule may pair a code with itself.
    for (int i = 0; i < 400; ++i)
        rules.push_back({QStringLiteral("R%1").arg(i), codes[pick(codes.size())], codes[pick(codes.size())],
            pick(2) ? std::optional<QString>(QStringLiteral("d%1").arg(i)) : std::nullopt, QStringLiteral("f.csv")});
    // Many rules on one code push the index onto its other path for some bills.
    for (int i = 0; i < 200; ++i)
        rules.push_back({QStringLiteral("S%1").arg(i), QStringLiteral("A1"), QStringLiteral("X%1").arg(i % 50),
            std::nullopt, QStringLiteral("g.json")});
    std::vector<BillsLocalData> bills;
    for (int i = 0; i < 300; ++i) {
        BillsLocalData b;
        b.id = i + 1;
        QStringList pieces;
        const int n = pick(8);
        for (int k = 0; k < n; ++k)
            pieces.append(pick(4) ? codes[pick(codes.size())] : QStringLiteral("x%1").arg(pick(60)));
        // Every ninth bill has no codes at all. About a quarter of the other pieces are x codes
        // that no rule names.
        if (i % 9 != 0)
            b.codes = pieces.join(QLatin1Char(','));
        if (pick(2))
            b.codeType = QStringLiteral("CPT");
        bills.push_back(b);
    }

    std::vector<AuditServiceTestAccess::Flag> expected;
    for (const auto &bill : bills) {
        if (!bill.codes || bill.codes->isEmpty())
            continue;
        QStringList listed;
        QStringList compared;
        // The literal rule: split on commas, trim each piece, and compare upper-cased. A rule
        // fires when both its codes are among the pieces.
        for (const QString &piece : bill.codes->split(QLatin1Char(','))) {
            listed.append(TextRules::trimmed(piece));
            compared.append(listed.last().toUpper());
        }
        // One flag per matching rule, in bill order and then rule order, which the indexed version
        // must reproduce.
        for (const Rule &rule : rules) {
            if (!compared.contains(TextRules::trimmed(rule.code1).toUpper())
                || !compared.contains(TextRules::trimmed(rule.code2).toUpper()))
                continue;
            json d;
            d["reason"] = "Unbundling rule violation detected";
            d["ruleId"] = rule.id.toStdString();
            d["code1"] = rule.code1.toStdString();
            d["code2"] = rule.code2.toStdString();
            d["description"] = rule.description.value_or(QStringLiteral("No description")).toStdString();
            d["ruleSource"] = rule.sourceFile.toStdString();
            json list = json::array();
            for (const QString &c : listed)
                list.push_back(c.toStdString());
            d["billCodes"] = list;
            d["billCodeType"] = bill.codeType ? json(bill.codeType->toStdString()) : json(nullptr);
            expected.push_back({bill.id, d.dump(), QStringLiteral("UNBUNDLING_SUSPECT"), 0.85});
        }
    }
    // Enough flags that the comparison covers many matches.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(AuditServiceTestAccess::ruleFlags(bills, rules), expected);
}

// A bill filed under its upload day because no date of service was read has no date the audit
// may compare: its duplicates, double charges and EOBs are not looked for by that day.
TEST(AuditHelpers, UploadDayIsNoServiceDate)
{
    // Four bills on the same stored date; only their parsed fields differ.
    std::vector<BillsLocalData> bills(4);
    for (BillsLocalData &b : bills)
        b.visitDateFull = QStringLiteral("2024-10-01");
    // Only a boolean false under serviceDateRead marks an upload day. A missing key, a non-boolean
    // value, or no parsed fields at all keep the date.
    bills[0].parsedFieldsJson = QStringLiteral(R"({"amountCents":15500,"serviceDateRead":false})");
    bills[1].parsedFieldsJson = QStringLiteral(R"({"amountCents":15500})");
    bills[2].parsedFieldsJson = QStringLiteral(R"({"serviceDateRead": "no"})"); // not the mark
    // All four bills come back in order, and only the marked one loses its date.
    const std::vector<BillsLocalData> dated = AuditService::withServiceDatesOnly(bills);
    ASSERT_EQ(dated.size(), 4u);
    EXPECT_TRUE(dated[0].visitDateFull.isEmpty());
    EXPECT_EQ(dated[1].visitDateFull, QStringLiteral("2024-10-01"));
    EXPECT_EQ(dated[2].visitDateFull, QStringLiteral("2024-10-01"));
    EXPECT_EQ(dated[3].visitDateFull, QStringLiteral("2024-10-01"));

    // Two bills of one provider on one upload day are no double charge.
    bills[1] = bills[0];
    for (qsizetype i = 0; i < qsizetype(bills.size()); ++i) {
        bills[size_t(i)].id = i + 1;
        bills[size_t(i)].provider = QStringLiteral("Harbor Pediatrics");
        bills[size_t(i)].description = QStringLiteral("Office visit");
        bills[size_t(i)].amountCents = 15500;
    }
    qint64 total = 0;
    // detect adds to total, which is reset before each call. With the stored day the two bills
    // cluster.
    BillClusterDetector::detect({bills[0], bills[1]}, BillClusterDetector::Kind::doubleCharges, total);
    EXPECT_GT(total, 0); // compared by the upload day, they would be
    total = 0;
    // Once the dates are cleared, neither bill can join a cluster.
    BillClusterDetector::detect(
        AuditService::withServiceDatesOnly({bills[0], bills[1]}), BillClusterDetector::Kind::doubleCharges, total);
    EXPECT_EQ(total, 0);
}
