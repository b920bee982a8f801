#pragma once

#include "services/home/home_focus.h"
#include "services/home/home_summary.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <memory>

class AppDatabase;
class HomeDao;

/// What the dashboard home asks: its figures, counted by the store on its worker, and the
/// documents behind a figure as My items ids.
class HomeSummaryService {
public:
    /// A service over the database; without one, every operation fails with AppException.
    explicit HomeSummaryService(AppDatabase *db);
    ~HomeSummaryService();
    HomeSummaryService(const HomeSummaryService &) = delete;
    HomeSummaryService &operator=(const HomeSummaryService &) = delete;

    QCoro::Task<HomeSummary> load();
    /// The item ids of the documents a figure counts.
    QCoro::Task<QSet<QString>> itemIds(HomeFocus focus);

    /// Arranges the store's figures (no I/O).
    static HomeSummary summarise(HomeFigures figures);

private:
    void requireDatabase() const;

    std::unique_ptr<HomeDao> m_dao;
};
