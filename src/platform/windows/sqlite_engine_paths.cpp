/*
 * Lists three SQLCipher library paths inside the executable's folder, in native separators:
 * windows/sqlcipher, then sqlcipher, then windows; none is a bare name.
 */
#include "platform/sqlite_engine_paths.h"

#include <QCoreApplication>
#include <QDir>

QStringList SqliteEnginePaths::sqlcipherCandidates()
{
    const QDir dir(QCoreApplication::applicationDirPath());
    return {QDir::toNativeSeparators(dir.filePath(QStringLiteral("windows/sqlcipher/sqlite3.dll"))),
        QDir::toNativeSeparators(dir.filePath(QStringLiteral("sqlcipher/sqlite3.dll"))),
        QDir::toNativeSeparators(dir.filePath(QStringLiteral("windows/sqlite3.dll")))};
}
