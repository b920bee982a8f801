#pragma once

#include "database/app_database.h"
#include "services/reports/summary_generator.h"
#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QString>

/// Writes the PDF summaries on a thread of their own, so a long report is painted away from the
/// caller's thread. The tasks complete, and progress arrives, on the thread that awaits them.
class SummaryThreadRunner {
public:
    SummaryThreadRunner(AppDatabase &database, LocalVaultService vault);

    /// generateAllDatesMergedPdf on the report thread; progress is delivered on the caller's thread.
    QCoro::Task<QString> generateAllDatesMergedPdf(SummaryGenerator::ProgressFn onProgress);
    /// generatePdfForDate on the report thread.
    QCoro::Task<QString> generatePdfForDate(QString date);

private:
    AppDatabase &m_db;
    LocalVaultService m_vault;
};
