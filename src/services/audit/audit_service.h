#pragma once

#include "database/app_database.h"
#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "database/daos/flags_dao.h"
#include "database/tables.h"
#include "services/app/notification_service.h"
#include "services/audit/audit_flag.h"
#include "services/audit/eob_line_match_detector.h"
#include "services/audit/eob_match_detector.h"
#include "services/audit/rules_loader.h"
#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

/// Re-examines every stored bill and EOB and replaces the flags with a fresh set: bill-to-EOB
/// matching, duplicates, double charges, unbundling rules, then the bills' services against their
/// EOBs' lines (patient share, denials, services not on the EOB). Make one per run.
class AuditService {
public:
    /// progress (0..1), stage label, whole log so far.
    using ProgressFn = std::function<void(double progress, const QString &stage, const QString &log)>;
    using WaitFn = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    AuditService(AppDatabase &database, NotificationService &notifications, LocalVaultService vault);

    /// Runs the whole audit. On failure the error is logged, reported and re-raised.
    QCoro::Task<void> runAudit(ProgressFn onProgress);

    /// The run log, lines joined with "\n".
    QString logText() const { return m_log.join(QLatin1Char('\n')); }
    const QStringList &logLines() const { return m_log; }
    /// Rules and code-pair edits the run's rules stage loaded (the folder is read once per run).
    qint64 rulesLoaded() const { return m_rulesLoaded; }

    /// Replaces the timer awaited between retries of a flag insert (tests record the waits).
    void setRetryWait(WaitFn wait) { m_wait = std::move(wait); }

    // Helpers shared with the EOB comparison of the flag card.

    /// "Y-M-D" as three decimal integers; out-of-range months and days roll over. Null otherwise.
    static std::optional<QDate> _parseDate(const QString &text);
    /// Whole days elapsed between the local midnights of the two dates, truncated toward zero.
    static qint64 dayDifference(const QDate &from, const QDate &to);
    /// Ten per cent of the amount rounded half away from zero, at least 2500 cents.
    static qint64 amountTolerance(qint64 amountCents);
    static QString _normalizeProvider(const QString &text);
    static std::optional<qint64> _extractAmountFromEob(const EobsLocalData &eob);
    /// The bills with the date of each bill that no date of service was read for left out: that
    /// date is its upload day, which says nothing about when the service was.
    static std::vector<BillsLocalData> withServiceDatesOnly(std::vector<BillsLocalData> bills);
    static std::optional<QString> _extractProviderFromEob(const EobsLocalData &eob);
    static QString _normalizeDescription(const QString &text);
    /// Dollars as a JSON real number (cents / 100).
    static nlohmann::ordered_json dollars(qint64 cents);
    /// Seconds with one decimal, halves rounded away from zero.
    static QString secondsText(double seconds);

private:
    friend struct AuditServiceTestAccess;

    using PendingFlag = AuditFlag;

    /// Reports progress, then progress + step once the stage is done.
    QCoro::Task<void> _runStage(QString label, const ProgressFn &onProgress, std::function<QCoro::Task<void>()> stage,
        double progress, double step = 0.05);
    void _appendLog(const QString &message);
    QCoro::Task<void> _createFlag(qint64 billId, nlohmann::ordered_json details, QString flagType, double score);
    /// Writes the flags in order (FlagsDao::insertFlags: batched, locks retried after m_wait).
    QCoro::Task<void> createFlags(std::vector<PendingFlag> flags);
    /// Writes the run's row at its start, recorded as failed until _saveAuditRun completes it.
    QCoro::Task<void> recordRunStart(QDateTime startedAt);
    QCoro::Task<void> _saveAuditRun(
        QDateTime completedAt, QString logText, QDateTime startedAt, qint64 totalFlags, double durationSeconds);

    QCoro::Task<void> _matchBillsToEobs();
    QCoro::Task<void> _detectDuplicates();
    QCoro::Task<void> _detectDoubleCharges();
    QCoro::Task<void> _applyRules();
    QCoro::Task<void> comparePatientShares();
    QCoro::Task<void> detectDeniedServices();
    QCoro::Task<void> detectServicesNotOnEob();
    /// The line matching the last three stages share, worked out by the first that needs it.
    QCoro::Task<const EobLineMatchDetector::Outcome *> lineMatches();

    // The pure parts of the stages live in their detectors (EobMatchDetector, BillClusterDetector,
    // UnbundlingRuleDetector); these reach them for tests.
    using MatchOutcome = EobMatchDetector::Outcome;
    static MatchOutcome matchFlags(const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs)
    {
        return EobMatchDetector::detect(bills, eobs);
    }
    static std::vector<PendingFlag> ruleFlags(const std::vector<BillsLocalData> &bills, const std::vector<Rule> &rules);

    AppDatabase &m_db;
    NotificationService &m_notifications;
    BillsDao m_billsDao;
    FlagsDao m_flagsDao;
    RulesLoader m_rulesLoader;
    QStringList m_log;
    WaitFn m_wait;
    std::optional<qint64> m_runId; // the row of the current run, once written
    std::optional<EobLineMatchDetector::Outcome> m_lineMatches;
    bool m_runFailed = false;
    qint64 m_rulesLoaded = 0;
};
