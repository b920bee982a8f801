#pragma once

#include "database/app_database.h"
#include "database/tables.h"

#include <QCoro/QCoroTask>

#include <vector>

/// Reads explanations of benefits.
class EobsDao {
public:
    explicit EobsDao(AppDatabase &db = AppDatabase::instance()) : m_db(db) {}

    QCoro::Task<std::vector<EobsLocalData>> getAllEobs();
    QCoro::Task<std::vector<EobsLocalData>> getEobsForVisit(QString dateFull);

private:
    AppDatabase &m_db;
};
