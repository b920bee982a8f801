/*
 * Wraps a loaded engine's function table in a connection that prepares, binds, steps and reads
 * statements, turning every failing result code into SqlException. Prepared statements are cached
 * by their SQL text, up to 256, and a busy map marks which cached statement is in use, so a nested
 * call with the same text gets a throwaway copy instead of resetting one still being read.
 * SqlQuery holds its statement until destruction and then hands it back through release.
 * SqlTransaction keeps a depth count on the connection and rolls back unless commit ran.
 */
#include "database/sql_connection.h"

#include "database/sql_exception.h"

#include <QFile>
#include <QFileInfo>

SqlConnection::SqlConnection(std::shared_ptr<SqliteEngine> engine, const QString &path)
    : m_engine(std::move(engine)), m_api(m_engine->api()), m_path(path)
{
    // Only a plain file path sets the vault root; an empty path, a name starting with a colon such
    // as ":memory:", or a "file:" URI leaves it empty.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char(':')) && !path.startsWith(QLatin1String("file:")))
        m_vaultRoot = QFileInfo(path).absolutePath();
    const int rc = m_api.open_v2(QFile::encodeName(path).constData(), &m_db,
        sqlite::OPEN_READWRITE | sqlite::OPEN_CREATE | sqlite::OPEN_NOMUTEX, nullptr);
    if (rc != sqlite::OK) {
        // On failure the handle may still have been allocated, so its message is read before
        // closing it; a null handle means the engine could not allocate one.
        const QString msg = m_db ? QString::fromUtf8(m_api.errmsg(m_db)) : QStringLiteral("out of memory");
        if (m_db)
            m_api.close_v2(m_db);
        m_db = nullptr;
        throw SqlException(msg, rc);
    }
    // A statement waits up to 5000 ms on a lock held by another connection before failing with a
    // busy code.
    m_api.busy_timeout(m_db, 5000);
}

SqlConnection::~SqlConnection()
{
    // Only cached statements are finalized here; uncached ones are finalized by release when their
    // query or call ends.
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        m_api.finalize(stmt);
    if (m_db)
        m_api.close_v2(m_db);
}

void SqlConnection::fail(int rc)
{
    // Prefers the extended code; when that reads 0, the caller's rc is reported instead.
    throw SqlException(
        QString::fromUtf8(m_api.errmsg(m_db)), m_api.extended_errcode(m_db) ? m_api.extended_errcode(m_db) : rc);
}

void SqlConnection::exec(const QString &sql)
{
    char *err = nullptr;
    const int rc = m_api.exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != sqlite::OK) {
        // The message from exec's out-parameter is allocated by the engine and must be freed with
        // the engine's own free.
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(m_api.errmsg(m_db));
        if (err)
            m_api.free(err);
        throw SqlException(msg, m_api.extended_errcode(m_db));
    }
}

sqlite3_stmt *SqlConnection::prepare(const QString &sql, const std::vector<SqlValue> &params, bool &cached)
{
    sqlite3_stmt *stmt = m_cache.value(sql, nullptr);
    // A cached statement is reused only when it is not busy: while a SqlQuery on "SELECT x" is
    // still open, another call with that same text prepares a fresh statement.
    cached = stmt && !m_busy.value(stmt);
    if (!cached) {
        const QByteArray utf8 = sql.toUtf8();
        stmt = nullptr;
        const int rc = m_api.prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc != sqlite::OK) {
            if (stmt)
                m_api.finalize(stmt);
            fail(rc);
        }
        // A fresh statement enters the cache only when its text is not there yet and the cache
        // holds fewer than 256; otherwise cached stays false and release finalizes it.
        if (!m_cache.contains(sql) && m_cache.size() < 256) {
            m_cache.insert(sql, stmt);
            cached = true;
        }
    }
    if (cached)
        m_busy[stmt] = true;
    // Parameters bind by position, starting at 1, in vector order.
    int i = 1;
    for (const SqlValue &v : params) {
        int rc = sqlite::OK;
        if (std::holds_alternative<std::monostate>(v)) {
            rc = m_api.bind_null(stmt, i);
        } else if (const qint64 *n = std::get_if<qint64>(&v)) {
            rc = m_api.bind_int64(stmt, i, *n);
        } else if (const double *d = std::get_if<double>(&v)) {
            rc = m_api.bind_double(stmt, i, *d);
        } else {
            const QByteArray utf8 = std::get<QString>(v).toUtf8();
            // transient() makes the engine copy the bytes, since utf8 is destroyed at the end of
            // this iteration.
            rc = m_api.bind_text(stmt, i, utf8.constData(), int(utf8.size()), sqlite::transient());
        }
        if (rc != sqlite::OK) {
            // Released before throwing, so a cached entry is not left marked busy.
            release(stmt, cached);
            fail(rc);
        }
        ++i;
    }
    return stmt;
}

void SqlConnection::release(sqlite3_stmt *stmt, bool cached)
{
    if (cached) {
        m_api.reset(stmt);
        m_api.clear_bindings(stmt);
        m_busy[stmt] = false;
    } else {
        m_api.finalize(stmt);
    }
}

qint64 SqlConnection::execute(const QString &sql, const std::vector<SqlValue> &params)
{
    bool cached = false;
    sqlite3_stmt *stmt = prepare(sql, params, cached);
    int rc;
    // Any result rows are stepped through and discarded.
    while ((rc = m_api.step(stmt)) == sqlite::ROW) { }
    if (rc != sqlite::DONE) {
        // Code and message are read before release, so the reset inside release cannot replace
        // them.
        const int code = m_api.extended_errcode(m_db);
        const QString msg = QString::fromUtf8(m_api.errmsg(m_db));
        release(stmt, cached);
        throw SqlException(msg, code);
    }
    release(stmt, cached);
    return m_api.changes(m_db);
}

qint64 SqlConnection::insert(const QString &sql, const std::vector<SqlValue> &params)
{
    execute(sql, params);
    // If the statement inserted nothing, this is the rowid of the connection's earlier insert.
    return m_api.last_insert_rowid(m_db);
}

SqlQuery SqlConnection::query(const QString &sql, const std::vector<SqlValue> &params)
{
    bool cached = false;
    sqlite3_stmt *stmt = prepare(sql, params, cached);
    // The query takes over the statement and releases it in its destructor.
    return SqlQuery(this, stmt, cached);
}

SqlValue SqlConnection::scalar(const QString &sql, const std::vector<SqlValue> &params)
{
    SqlQuery q = query(sql, params);
    // No row, or NULL in the first column, both give monostate.
    if (!q.next() || q.isNull(0))
        return std::monostate {};
    // BLOB falls to the default case and is read as text.
    switch (m_api.column_type(q.m_stmt, 0)) {
    case sqlite::INTEGER:
        return q.int64(0);
    case sqlite::FLOAT:
        return q.real(0);
    default:
        return q.text(0);
    }
}

SqlQuery::SqlQuery(SqlConnection *conn, sqlite3_stmt *stmt, bool cached) : m_conn(conn), m_stmt(stmt), m_cached(cached)
{
}

SqlQuery::SqlQuery(SqlQuery &&other) noexcept : m_conn(other.m_conn), m_stmt(other.m_stmt), m_cached(other.m_cached)
{
    // Nulling the source's statement keeps its destructor from releasing the statement a second
    // time.
    other.m_stmt = nullptr;
}

SqlQuery::~SqlQuery()
{
    if (m_stmt)
        m_conn->release(m_stmt, m_cached);
}

bool SqlQuery::next()
{
    const int rc = m_conn->m_api.step(m_stmt);
    if (rc == sqlite::ROW)
        return true;
    if (rc == sqlite::DONE)
        return false;
    throw SqlException(
        QString::fromUtf8(m_conn->m_api.errmsg(m_conn->m_db)), m_conn->m_api.extended_errcode(m_conn->m_db));
}

int SqlQuery::column(const char *name) const
{
    // Linear scan over the statement's columns; throws with code 1 when no column has the name.
    const int n = m_conn->m_api.column_count(m_stmt);
    for (int i = 0; i < n; ++i)
        if (qstrcmp(m_conn->m_api.column_name(m_stmt, i), name) == 0)
            return i;
    throw SqlException(QStringLiteral("no such column: ") + QLatin1String(name), 1);
}

bool SqlQuery::isNull(int col) const
{
    return m_conn->m_api.column_type(m_stmt, col) == sqlite::NULL_;
}
qint64 SqlQuery::int64(int col) const
{
    return m_conn->m_api.column_int64(m_stmt, col);
}
std::optional<qint64> SqlQuery::optInt64(int col) const
{
    return isNull(col) ? std::nullopt : std::optional<qint64>(int64(col));
}
double SqlQuery::real(int col) const
{
    return m_conn->m_api.column_double(m_stmt, col);
}
std::optional<double> SqlQuery::optReal(int col) const
{
    return isNull(col) ? std::nullopt : std::optional<double>(real(col));
}

QString SqlQuery::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(m_conn->m_api.column_text(m_stmt, col));
    const int n = m_conn->m_api.column_bytes(m_stmt, col);
    // A NULL column gives a null pointer here and so a null QString.
    return p ? QString::fromUtf8(p, n) : QString();
}

QByteArrayView SqlQuery::utf8(int col) const
{
    const auto *p = reinterpret_cast<const char *>(m_conn->m_api.column_text(m_stmt, col));
    const int n = m_conn->m_api.column_bytes(m_stmt, col);
    return p ? QByteArrayView(p, n) : QByteArrayView();
}

std::optional<QString> SqlQuery::optText(int col) const
{
    return isNull(col) ? std::nullopt : std::optional<QString>(text(col));
}

QDateTime SqlQuery::dateTime(int col) const
{
    // A NULL column reads as 0 and gives the start of 1970.
    return QDateTime::fromSecsSinceEpoch(int64(col));
}

std::optional<QDateTime> SqlQuery::optDateTime(int col) const
{
    return isNull(col) ? std::nullopt : std::optional<QDateTime>(dateTime(col));
}

SqlTransaction::SqlTransaction(SqlConnection &conn) : m_conn(conn)
{
    // IMMEDIATE takes the write lock at once, so a busy conflict surfaces here rather than at the
    // first write; if BEGIN throws, the depth is never raised.
    m_conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
    ++m_conn.m_transactionDepth;
}

SqlTransaction::~SqlTransaction()
{
    if (!m_done) {
        // Depth drops before the rollback attempt, so it stays correct even when ROLLBACK throws.
        --m_conn.m_transactionDepth;
        try {
            m_conn.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The engine may have rolled back already (e.g. after a full disk).
        }
    }
}

void SqlTransaction::commit()
{
    // If COMMIT throws, depth and m_done stay unchanged, and the destructor then rolls back and
    // lowers the depth.
    m_conn.exec(QStringLiteral("COMMIT"));
    --m_conn.m_transactionDepth;
    m_done = true;
}
