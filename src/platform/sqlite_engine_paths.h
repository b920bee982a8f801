#pragma once

#include <QString>
#include <QStringList>

/// Where the database engine is looked for on this platform.
namespace SqliteEnginePaths {
/// SQLCipher candidates in search order. A candidate with a folder part is a path relative to the
/// current directory and is skipped silently when missing; a bare name is a system library.
QStringList sqlcipherCandidates();
/// The plain SQLite library used when no candidate loads.
QString plainSqlite();
} // namespace SqliteEnginePaths
