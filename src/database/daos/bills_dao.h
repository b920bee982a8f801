#pragma once

#include "database/app_database.h"
#include "database/tables.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

/// Reads and writes bills. Rows come back in the engine's natural order.
class BillsDao {
public:
    explicit BillsDao(AppDatabase &db) : m_db(db) { }

    QCoro::Task<std::vector<BillsLocalData>> getAllBills();
    QCoro::Task<std::optional<BillsLocalData>> getBillById(qint64 id);
    QCoro::Task<std::vector<BillsLocalData>> getBillsForVisit(QString dateFull);
    QCoro::Task<std::vector<BillsLocalData>> searchBills(QString query);
    QCoro::Task<qint64> insertBill(BillsLocalCompanion row);
    QCoro::Task<qint64> updateBill(BillsLocalData record);
    QCoro::Task<qint64> deleteBill(qint64 id);
    QCoro::Task<void> incrementViews(qint64 id);

    /// The in-memory filter of searchBills (the query is matched as given, lower-cased).
    static std::vector<BillsLocalData> filterBills(std::vector<BillsLocalData> bills, const QString &query);
    /// Whether one bill matches an already lower-cased, non-empty query.
    static bool matches(const BillsLocalData &bill, const QString &lowerQuery);
    /// Whether a bill with the id is stored; for use on the worker, inside a transaction.
    static bool exists(SqlConnection &conn, qint64 id);

private:
    AppDatabase &m_db;
};
