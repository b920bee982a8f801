#pragma once

#include <QString>
#include <QStringList>

/// Where the database engine is looked for on this platform.
namespace SqliteEnginePaths {
/// SQLCipher candidates in search order. A candidate with a folder part is an absolute path beside
/// the running executable (never the current directory, where anyone may have put a library) and
/// is skipped silently when missing; a bare name is a library the system's loader finds.
QStringList sqlcipherCandidates();
} // namespace SqliteEnginePaths
