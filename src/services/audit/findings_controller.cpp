/*
 * Serves the findings view by forwarding each request to the database or to the audit, summary and
 * EOB-match services, building each service per call over the same database and vault. Every
 * operation goes through database(), which throws when no database was given. The asynchronous
 * operations are coroutines. latestDateSummary checks a weak reference to the controller's
 * liveness token after its query returns. runAudit turns any failure into a message in its outcome
 * instead of throwing.
 */
#include "services/audit/findings_controller.h"

#include "base/app_exception.h"
#include "database/app_database.h"
#include "database/daos/flags_dao.h"
#include "services/audit/audit_service.h"
#include "services/documents/eob_match_service.h"
#include "services/reports/summary_thread_runner.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>

FindingsController::FindingsController(
    AppDatabase *database, NotificationService &notifications, LocalVaultService vault)
    : m_db(database), m_notifications(notifications), m_vault(std::move(vault))
{
}

AppDatabase &FindingsController::database() const
{
    if (!m_db)
        throw AppException(QStringLiteral("The database is not available"));
    return *m_db;
}

QCoro::Task<FindingsController::Findings> FindingsController::loadFindings()
{
    // Both reads are handed to the database before the first wait: once suspended, this
    // controller may be gone (its owner closed) by the time the flags arrive.
    FlagsDao flags(database());
    auto reading = flags.getAllFlags();
    auto counting = countBills();
    Findings findings;
    findings.flags = co_await std::move(reading);
    findings.totalBills = co_await std::move(counting);
    co_return findings;
}

QCoro::Task<int> FindingsController::countBills()
{
    auto future = database().run([](SqlConnection &c) {
        // The documents, as the dashboard counts them: a bulk upload's own entry is no bill.
        const SqlValue count = c.scalar(
            QStringLiteral("SELECT COUNT(*) FROM \"bills_local\" WHERE substr(\"source_path\", 1, 8) <> 'batch://' AND "
                           "(\"batch_file_ids_json\" IS NULL OR \"batch_file_ids_json\" = '')"));
        // A count that does not come back as an integer is reported as zero.
        return std::holds_alternative<qint64>(count) ? int(std::get<qint64>(count)) : 0;
    });
    const int count = co_await future;
    co_return count;
}

QCoro::Task<FindingsController::AuditOutcome> FindingsController::runAudit(AuditProgressFn onProgress)
{
    AuditOutcome outcome;
    // Any exception ends here as the failure text, including database() throwing for want of a
    // database, and rulesLoaded is then left at zero.
    try {
        // The count reported is the one the run's rules stage loaded: the folder is read once.
        AuditService audit(database(), m_notifications, m_vault);
        auto running = audit.runAudit(std::move(onProgress));
        co_await std::move(running);
        outcome.rulesLoaded = audit.rulesLoaded();
    } catch (...) {
        outcome.failure = exceptionMessage(std::current_exception());
    }
    co_return outcome;
}

QCoro::Task<void> FindingsController::deleteFlag(qint64 flagId)
{
    FlagsDao flags(database());
    auto deleting = flags.deleteFlag(flagId);
    co_await std::move(deleting);
}

QCoro::Task<QString> FindingsController::exportAllDates(ExportProgressFn onProgress)
{
    SummaryThreadRunner runner(database(), m_vault);
    auto writing = runner.generateAllDatesMergedPdf(std::move(onProgress));
    co_return co_await std::move(writing);
}

QString FindingsController::exportsDir() const
{
    return m_vault.getExportsDir();
}

QCoro::Task<std::optional<QString>> FindingsController::latestDateSummary()
{
    auto future = database().run([](SqlConnection &c) -> std::optional<QString> {
        SqlQuery q
            = c.query(QStringLiteral("SELECT \"date_full\" FROM \"visits_local\" ORDER BY \"date_full\" DESC LIMIT 1"));
        if (q.next())
            return q.text(0);
        return std::nullopt;
    });
    // Taken before suspending: if the controller is destroyed during the query, m_alive goes with
    // it and the weak reference expires, so the code stops before touching its members.
    const std::weak_ptr<const bool> alive = m_alive;
    const std::optional<QString> latest = co_await future;
    if (alive.expired())
        throw AppException(QStringLiteral("The findings were closed"));
    // An empty visits table gives no summary rather than an error.
    if (!latest)
        co_return std::nullopt;
    SummaryThreadRunner runner(database(), m_vault);
    auto writing = runner.generatePdfForDate(*latest);
    const QString path = co_await std::move(writing);
    // The returned path is checked on disk, so a runner that returns without a regular file there
    // is reported as a failure.
    if (!QFileInfo(path).isFile())
        throw AppException(QStringLiteral("The summary was not written"));
    co_return path;
}

QCoro::Task<QString> FindingsController::compareEob(qint64 billId)
{
    EobMatchService service(database());
    auto comparing = service.compareEob(billId);
    co_return co_await std::move(comparing);
}
