#include "platform/sqlite_engine_paths.h"

QStringList SqliteEnginePaths::sqlcipherCandidates()
{
    return {QStringLiteral("sqlcipher/libsqlcipher.so"), QStringLiteral("libsqlcipher.so.0")};
}

QString SqliteEnginePaths::plainSqlite() { return QStringLiteral("libsqlite3.so.0"); }
