/*
 * Opens a separate connection on the existing file, keys it and reads the schema count; a missing
 * file or any thrown exception gives false instead of propagating.
 */
#include "database/database_key_check.h"

#include "database/cipher_settings.h"
#include "database/sql_connection.h"

#include <QFileInfo>

bool DatabaseKeyCheck::opens(const QStringList &engineCandidates, const QString &path, const QString &key)
{
    if (!QFileInfo(path).isFile())
        return false;
    try {
        SqlConnection conn(SqliteEngine::load(engineCandidates), path);
        CipherSettings::applyKey(conn, key);
        CipherSettings::applyFormat(conn);
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
