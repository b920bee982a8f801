#pragma once

#include "database/app_database.h"
#include "database/tables.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <vector>

/// Reads and writes audit findings.
class FlagsDao {
public:
    explicit FlagsDao(AppDatabase &db) : m_db(db) { }

    using WaitFn = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    QCoro::Task<qint64> insertFlag(FlagsLocalCompanion row);
    /// Writes the rows in order, several per transaction. A row the engine reports busy or locked
    /// is tried again after wait(100 ms), then wait(200 ms); its third failure, or any other
    /// error, is thrown, and the rows before the failing one stay written.
    QCoro::Task<void> insertFlags(std::vector<FlagsLocalCompanion> rows, WaitFn wait);
    QCoro::Task<std::vector<FlagsLocalData>> getAllFlags();
    QCoro::Task<qint64> deleteFlag(qint64 id);
    QCoro::Task<qint64> deleteFlagsForBill(qint64 billId);
    QCoro::Task<qint64> clearAllFlags();

private:
    AppDatabase &m_db;
};
