#pragma once

#include "database/app_database.h"
#include "database/tables.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

/// What the all-dates report shows, read in one round trip.
struct ReportSnapshot {
    std::vector<QString> visits; // visit dates, newest first
    std::vector<BillsLocalData> bills; // id, date, provider, amount, codes, description only
    std::vector<EobsLocalData> eobs; // id, date, structured lines only
    std::vector<FlagsLocalData> flags; // in table order
};

/// Reads the data of the PDF reports.
class ReportDao {
public:
    explicit ReportDao(AppDatabase &db) : m_db(db) { }

    /// Only the columns the pages show (OCR text can be large).
    QCoro::Task<ReportSnapshot> readAllDates();

private:
    AppDatabase &m_db;
};
