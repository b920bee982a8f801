#pragma once

#include "database/tables.h"
#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class NotificationService;

/// What the findings view asks for: the stored flags with the number of bills, an audit run,
/// deleting a flag, the all-dates export, the latest visit date's summary for printing, and the
/// bill-to-EOB status a flag card shows. Built over the program's database; without one, every
/// operation fails with AppException.
class FindingsController {
public:
    /// progress (0..1), stage label, whole log so far.
    using AuditProgressFn = std::function<void(double progress, const QString &stage, const QString &log)>;
    /// (date pages made so far, number of dates)
    using ExportProgressFn = std::function<void(int current, int total)>;

    struct Findings {
        std::vector<FlagsLocalData> flags;
        int totalBills = 0;
    };
    struct AuditOutcome {
        /// Rules and code-pair edits the run loaded.
        qint64 rulesLoaded = 0;
        /// Why the run failed; none when it completed.
        std::optional<QString> failure;
    };

    FindingsController(AppDatabase *database, NotificationService &notifications, LocalVaultService vault);
    FindingsController(const FindingsController &) = delete;
    FindingsController &operator=(const FindingsController &) = delete;

    /// Every stored flag in store order, and the number of stored bills.
    QCoro::Task<Findings> loadFindings();
    QCoro::Task<int> countBills();
    /// Audits every stored bill and EOB, replacing the flags. A failed run is reported in the
    /// outcome, not thrown; the flags it wrote before failing stay.
    QCoro::Task<AuditOutcome> runAudit(AuditProgressFn onProgress);
    QCoro::Task<void> deleteFlag(qint64 flagId);
    /// Writes the all-dates report into the exports folder and returns its path.
    QCoro::Task<QString> exportAllDates(ExportProgressFn onProgress);
    QString exportsDir() const;
    /// Writes the summary of the latest stored visit date and returns its path; none when no
    /// visit is stored. Throws AppException when the summary was not written.
    QCoro::Task<std::optional<QString>> latestDateSummary();
    /// The status a flag card shows for its bill (see EobMatchService).
    QCoro::Task<QString> compareEob(qint64 billId);

private:
    AppDatabase &database() const;

    AppDatabase *m_db;
    NotificationService &m_notifications;
    LocalVaultService m_vault;
    /// Expires with the controller: a task resumed after that stops instead of using it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
