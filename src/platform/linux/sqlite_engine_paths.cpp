/*
 * Lists SQLCipher libraries to try: the bundled copy first, then the system's by soname.
 */
#include "platform/sqlite_engine_paths.h"

#include <QCoreApplication>

QStringList SqliteEnginePaths::sqlcipherCandidates()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/sqlcipher/libsqlcipher.so"),
        QStringLiteral("libsqlcipher.so.0")};
}
