/*
 * Lets an audit write its flags into a connection-private temporary copy of flags_local, then swap
 * them into the stored table. begin recreates the stored table and its triggers as TEMP, commit
 * copies the temp rows over main's and drops the temp table, and discard only drops it. Whether a
 * set is open is read from sqlite_temp_master, so commit needs a prior begin and a second begin
 * fails.
 */
#include "database/daos/audit_flag_set.h"

#include "base/app_exception.h"

#include <QStringList>

namespace {
bool pendingSetOpen(SqlConnection &c)
{
    const SqlValue n = c.scalar(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name = 'flags_local'"));
    return std::get<qint64>(n) > 0;
}

// "CREATE TABLE ..." / "CREATE TRIGGER ..." of the stored table, made temporary.
QString asTemporary(const QString &sql, const QString &kind)
{
    const QString prefix = QStringLiteral("CREATE ") + kind;
    // Text not starting with CREATE plus the kind throws, quoting at most its first 40 characters.
    if (!sql.startsWith(prefix, Qt::CaseInsensitive))
        throw AppException(QStringLiteral("Unexpected schema text of flags_local: ") + sql.left(40));
    // For example, CREATE TABLE flags_local (...) becomes CREATE TEMP TABLE flags_local (...).
    return QStringLiteral("CREATE TEMP ") + kind + sql.mid(prefix.size());
}
} // namespace

QCoro::Task<void> AuditFlagSet::begin()
{
    auto job = m_db.run([](SqlConnection &c) {
        if (pendingSetOpen(c))
            throw AppException(QStringLiteral("An audit is already running"));
        QStringList statements;
        // ORDER BY type = 'trigger' sorts 0 before 1, so the table is created before the triggers
        // on it.
        auto q
            = c.query(QStringLiteral("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = 'flags_local' "
                                     "AND type IN ('table', 'trigger') AND sql IS NOT NULL ORDER BY type = 'trigger'"));
        while (q.next())
            statements << asTemporary(
                q.text(1), q.text(0) == QLatin1String("table") ? QStringLiteral("TABLE") : QStringLiteral("TRIGGER"));
        // All statements run in one transaction, so a failure leaves no partial temporary set.
        SqlTransaction tx(c);
        for (const QString &sql : std::as_const(statements))
            c.exec(sql);
        tx.commit();
    });
    co_await job;
}

QCoro::Task<void> AuditFlagSet::commit()
{
    auto job = m_db.transaction([](SqlConnection &c) {
        if (!pendingSetOpen(c))
            throw AppException(QStringLiteral("No audit flags are pending"));
        // main. and temp. are spelled out because, while the temp table exists, the bare name
        // resolves to it.
        c.exec(QStringLiteral("DELETE FROM main.\"flags_local\""));
        // id is left out so main assigns new ids, and ORDER BY id keeps the pending rows'
        // insertion order.
        c.exec(QStringLiteral(
            "INSERT INTO main.\"flags_local\" (\"bill_id\", \"flag_type\", \"score\", \"details_json\", "
            "\"created_at\") "
            "SELECT \"bill_id\", \"flag_type\", \"score\", \"details_json\", \"created_at\" FROM temp.\"flags_local\" "
            "ORDER BY \"id\""));
        c.exec(QStringLiteral("DROP TABLE temp.\"flags_local\""));
    });
    co_await job;
}

QCoro::Task<void> AuditFlagSet::discard()
{
    // IF EXISTS makes discard a no-op when no set is open.
    auto job = m_db.run([](SqlConnection &c) { c.exec(QStringLiteral("DROP TABLE IF EXISTS temp.\"flags_local\"")); });
    co_await job;
}
