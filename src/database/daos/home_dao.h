#pragma once

#include "database/app_database.h"
#include "database/daos/home_figures.h"

#include <QCoro/QCoroTask>

#include <vector>

/// The dashboard home's figures, counted by aggregate queries (never by reading every row into
/// memory), and the ids behind the figures that open a filtered list.
class HomeDao {
public:
    explicit HomeDao(AppDatabase &db) : m_db(db) { }

    static constexpr int kRecentDocuments = 5;

    QCoro::Task<HomeFigures> readFigures();
    /// Ids of the bills counted in billsWithoutEob.
    QCoro::Task<std::vector<qint64>> billIdsWithoutEob();
    /// Ids of the bills counted in billsNeedingReview.
    QCoro::Task<std::vector<qint64>> billIdsNeedingReview();
    /// Ids of every bill document, or of every EOB.
    QCoro::Task<std::vector<qint64>> documentIds(bool eobs);

    /// The figures on an open connection (for use on the worker).
    static HomeFigures readFigures(SqlConnection &conn);

private:
    AppDatabase &m_db;
};
