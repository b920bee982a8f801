#pragma once

#include "database/sqlite_api.h"

#include <QString>
#include <QStringList>

#include <memory>

class SharedLibrary;

/// A loaded SQLite engine: SQLCipher when one of the candidates loads, plain SQLite otherwise.
class SqliteEngine {
public:
    ~SqliteEngine();
    const SqliteApi &api() const { return m_api; }
    bool isSqlCipher() const { return m_sqlcipher; }
    const QString &libraryPath() const { return m_path; }

    /// Searches the candidates in order, writing the search's log lines, and falls back to the
    /// plain library. Throws AppException when not even the plain library loads.
    static std::shared_ptr<SqliteEngine> load(const QStringList &candidates, const QString &plainLibrary);

private:
    SqliteEngine() = default;
    static std::shared_ptr<SqliteEngine> fromLibrary(const QString &path, bool sqlcipher);

    std::unique_ptr<SharedLibrary> m_library;
    SqliteApi m_api;
    bool m_sqlcipher = false;
    QString m_path;
};
