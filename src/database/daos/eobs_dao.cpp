/*
 * Reads, lists by visit date and deletes EOB rows; each coroutine runs one job on the database
 * worker through m_db.run, while the static exists probes the table on a connection the caller
 * already holds.
 */
#include "database/daos/eobs_dao.h"

QCoro::Task<std::vector<EobsLocalData>> EobsDao::getAllEobs()
{
    auto job = m_db.run([](SqlConnection &c) { return Tables::selectEobs(c); });
    co_return co_await job;
}

QCoro::Task<std::vector<EobsLocalData>> EobsDao::getEobsForVisit(QString dateFull)
{
    auto job = m_db.run([dateFull](SqlConnection &c) {
        // The visit date is matched as an exact string.
        return Tables::selectEobs(c, QStringLiteral("\"visit_date_full\" = ?"), {dateFull});
    });
    co_return co_await job;
}

QCoro::Task<qint64> EobsDao::deleteEob(qint64 id)
{
    auto job = m_db.run([id](SqlConnection &c) {
        return c.execute(QStringLiteral("DELETE FROM \"eobs_local\" WHERE \"id\" = ?"), {id});
    });
    co_return co_await job;
}

bool EobsDao::exists(SqlConnection &conn, qint64 id)
{
    return !std::holds_alternative<std::monostate>(
        conn.scalar(QStringLiteral("SELECT 1 FROM \"eobs_local\" WHERE \"id\" = ?"), {id}));
}
