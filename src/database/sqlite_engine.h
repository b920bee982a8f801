#pragma once

#include "database/sqlite_api.h"

#include <QString>
#include <QStringList>

#include <memory>

class SharedLibrary;

/// A loaded SQLCipher engine.
class SqliteEngine {
public:
    ~SqliteEngine();
    const SqliteApi &api() const { return m_api; }
    bool isSqlCipher() const { return m_sqlcipher; }
    const QString &libraryPath() const { return m_path; }

    /// Searches the candidates in order, writing the search's log lines, and keeps the first that
    /// loads and answers PRAGMA cipher_version. Throws AppException when none does: there is no
    /// fallback to an unencrypted engine.
    static std::shared_ptr<SqliteEngine> load(const QStringList &candidates);

private:
    SqliteEngine() = default;
    static std::shared_ptr<SqliteEngine> fromLibrary(const QString &path, bool sqlcipher);

    std::unique_ptr<SharedLibrary> m_library;
    SqliteApi m_api;
    bool m_sqlcipher = false;
    QString m_path;
};
