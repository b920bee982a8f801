#pragma once

#include "database/app_database.h"
#include "database/tables.h"

#include <QCoro/QCoroTask>

#include <vector>

/// Reads and removes explanations of benefits.
class EobsDao {
public:
    explicit EobsDao(AppDatabase &db) : m_db(db) { }

    QCoro::Task<std::vector<EobsLocalData>> getAllEobs();
    QCoro::Task<std::vector<EobsLocalData>> getEobsForVisit(QString dateFull);
    /// Deletes the EOB's row; returns the rows deleted.
    QCoro::Task<qint64> deleteEob(qint64 id);

    /// Whether an EOB with the id is stored; for use on the worker, inside a transaction.
    static bool exists(SqlConnection &conn, qint64 id);

private:
    AppDatabase &m_db;
};
