#pragma once

#include "database/sql_value.h"
#include "database/sqlite_engine.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class SqlConnection;

/// The rows of one statement, read forward. Columns are looked up by name once per statement.
class SqlQuery {
public:
    SqlQuery(SqlQuery &&other) noexcept;
    SqlQuery &operator=(SqlQuery &&) = delete;
    ~SqlQuery();

    /// Moves to the next row; false when done. Throws SqlException on engine errors.
    bool next();
    int column(const char *name) const;
    bool isNull(int col) const;
    qint64 int64(int col) const;
    std::optional<qint64> optInt64(int col) const;
    double real(int col) const;
    std::optional<double> optReal(int col) const;
    QString text(int col) const;
    /// The column's UTF-8 bytes without a copy; valid until the next call of next().
    QByteArrayView utf8(int col) const;
    std::optional<QString> optText(int col) const;
    /// Whole seconds since 1970, as local time.
    QDateTime dateTime(int col) const;
    std::optional<QDateTime> optDateTime(int col) const;
    /// The connection the statement runs on.
    const SqlConnection &connection() const { return *m_conn; }

private:
    friend class SqlConnection;
    SqlQuery(SqlConnection *conn, sqlite3_stmt *stmt, bool cached);
    SqlConnection *m_conn;
    sqlite3_stmt *m_stmt;
    bool m_cached;
};

/// One open database connection. Used only on the database worker thread.
class SqlConnection {
public:
    SqlConnection(std::shared_ptr<SqliteEngine> engine, const QString &path);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    const SqliteEngine &engine() const { return *m_engine; }
    /// The folder holding the database file: the vault root that stored document paths are
    /// relative to. Empty for an in-memory database.
    const QString &vaultRoot() const { return m_vaultRoot; }
    /// The database file as opened.
    const QString &path() const { return m_path; }

    /// Runs one or more statements without parameters.
    void exec(const QString &sql);
    /// Runs one statement with bound parameters; returns the number of rows changed.
    qint64 execute(const QString &sql, const std::vector<SqlValue> &params = {});
    /// Runs an INSERT with bound parameters; returns the new row id.
    qint64 insert(const QString &sql, const std::vector<SqlValue> &params = {});
    SqlQuery query(const QString &sql, const std::vector<SqlValue> &params = {});
    /// The first column of the first row, or NULL.
    SqlValue scalar(const QString &sql, const std::vector<SqlValue> &params = {});

    bool inTransaction() const { return m_transactionDepth > 0; }

private:
    friend class SqlQuery;
    friend class SqlTransaction;
    sqlite3_stmt *prepare(const QString &sql, const std::vector<SqlValue> &params, bool &cached);
    void release(sqlite3_stmt *stmt, bool cached);
    [[noreturn]] void fail(int rc);

    std::shared_ptr<SqliteEngine> m_engine;
    const SqliteApi &m_api;
    QString m_path;
    QString m_vaultRoot;
    sqlite3 *m_db = nullptr;
    QHash<QString, sqlite3_stmt *> m_cache;
    QHash<sqlite3_stmt *, bool> m_busy;
    int m_transactionDepth = 0;
};

/// BEGIN IMMEDIATE on construction; commit() makes the writes persist; destruction without commit
/// rolls everything back.
class SqlTransaction {
public:
    explicit SqlTransaction(SqlConnection &conn);
    ~SqlTransaction();
    void commit();

private:
    SqlConnection &m_conn;
    bool m_done = false;
};
