#pragma once

#include "database/app_database.h"
#include "database/tables.h"

#include <QCoro/QCoroTask>

#include <vector>

/// Reads and writes audit findings.
class FlagsDao {
public:
    explicit FlagsDao(AppDatabase &db = AppDatabase::instance()) : m_db(db) {}

    QCoro::Task<qint64> insertFlag(FlagsLocalCompanion row);
    QCoro::Task<std::vector<FlagsLocalData>> getAllFlags();
    QCoro::Task<qint64> deleteFlag(qint64 id);
    QCoro::Task<qint64> deleteFlagsForBill(qint64 billId);
    QCoro::Task<qint64> clearAllFlags();

private:
    AppDatabase &m_db;
};
