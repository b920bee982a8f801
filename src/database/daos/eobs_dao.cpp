#include "database/daos/eobs_dao.h"

QCoro::Task<std::vector<EobsLocalData>> EobsDao::getAllEobs()
{
    auto job = m_db.run([](SqlConnection &c) { return Tables::selectEobs(c); });
    co_return co_await job;
}

QCoro::Task<std::vector<EobsLocalData>> EobsDao::getEobsForVisit(QString dateFull)
{
    auto job = m_db.run(
        [dateFull](SqlConnection &c) { return Tables::selectEobs(c, QStringLiteral("\"visit_date_full\" = ?"), {dateFull}); });
    co_return co_await job;
}
