#include "database/daos/flags_dao.h"

QCoro::Task<qint64> FlagsDao::insertFlag(FlagsLocalCompanion row)
{
    co_return co_await m_db.run([row = std::move(row)](SqlConnection &c) { return Tables::insertFlag(c, row); });
}

QCoro::Task<std::vector<FlagsLocalData>> FlagsDao::getAllFlags()
{
    co_return co_await m_db.run([](SqlConnection &c) { return Tables::selectFlags(c); });
}

QCoro::Task<qint64> FlagsDao::deleteFlag(qint64 id)
{
    co_return co_await m_db.run(
        [id](SqlConnection &c) { return c.execute(QStringLiteral("DELETE FROM \"flags_local\" WHERE \"id\" = ?"), {id}); });
}

QCoro::Task<qint64> FlagsDao::deleteFlagsForBill(qint64 billId)
{
    co_return co_await m_db.run([billId](SqlConnection &c) {
        return c.execute(QStringLiteral("DELETE FROM \"flags_local\" WHERE \"bill_id\" = ?"), {billId});
    });
}

QCoro::Task<qint64> FlagsDao::clearAllFlags()
{
    co_return co_await m_db.run([](SqlConnection &c) { return c.execute(QStringLiteral("DELETE FROM \"flags_local\"")); });
}
