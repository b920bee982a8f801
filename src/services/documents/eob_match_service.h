#pragma once

#include "database/app_database.h"

#include <QCoro/QCoroTask>
#include <QString>

/// The bill-to-EOB status shown on flag cards: only the first EOB within three days of the bill
/// is compared, whatever its provider.
class EobMatchService {
public:
    explicit EobMatchService(AppDatabase &database);

    /// "No Bill Found", "Invalid Bill Date", "No EOB Found", "No EOB Amount", "Doesn't Match" or
    /// "Match". Errors of the store are not caught.
    QCoro::Task<QString> compareEob(qint64 billId);

private:
    AppDatabase &m_db;
};
