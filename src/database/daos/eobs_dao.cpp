#include "database/daos/eobs_dao.h"

QCoro::Task<std::vector<EobsLocalData>> EobsDao::getAllEobs()
{
    co_return co_await m_db.run([](SqlConnection &c) { return Tables::selectEobs(c); });
}

QCoro::Task<std::vector<EobsLocalData>> EobsDao::getEobsForVisit(QString dateFull)
{
    co_return co_await m_db.run(
        [dateFull](SqlConnection &c) { return Tables::selectEobs(c, QStringLiteral("\"visit_date_full\" = ?"), {dateFull}); });
}
