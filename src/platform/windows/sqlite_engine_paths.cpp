#include "platform/sqlite_engine_paths.h"

QStringList SqliteEnginePaths::sqlcipherCandidates()
{
    return {QStringLiteral("windows\\sqlcipher\\sqlite3.dll"), QStringLiteral("sqlcipher\\sqlite3.dll"),
            QStringLiteral("windows\\sqlite3.dll")};
}

QString SqliteEnginePaths::plainSqlite() { return QStringLiteral("sqlite3.dll"); }
