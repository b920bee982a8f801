#include "database/daos/flags_dao.h"

QCoro::Task<qint64> FlagsDao::insertFlag(FlagsLocalCompanion row)
{
    auto job = m_db.run([row = std::move(row)](SqlConnection &c) { return Tables::insertFlag(c, row); });
    co_return co_await job;
}

QCoro::Task<std::vector<FlagsLocalData>> FlagsDao::getAllFlags()
{
    auto job = m_db.run([](SqlConnection &c) { return Tables::selectFlags(c); });
    co_return co_await job;
}

QCoro::Task<qint64> FlagsDao::deleteFlag(qint64 id)
{
    auto job = m_db.run(
        [id](SqlConnection &c) { return c.execute(QStringLiteral("DELETE FROM \"flags_local\" WHERE \"id\" = ?"), {id}); });
    co_return co_await job;
}

QCoro::Task<qint64> FlagsDao::deleteFlagsForBill(qint64 billId)
{
    auto job = m_db.run([billId](SqlConnection &c) {
        return c.execute(QStringLiteral("DELETE FROM \"flags_local\" WHERE \"bill_id\" = ?"), {billId});
    });
    co_return co_await job;
}

QCoro::Task<qint64> FlagsDao::clearAllFlags()
{
    auto job = m_db.run([](SqlConnection &c) { return c.execute(QStringLiteral("DELETE FROM \"flags_local\"")); });
    co_return co_await job;
}
