/*
 * Keys a SQLCipher connection with a raw hex key and fixes its page, key-derivation and HMAC
 * format.
 */
#include "database/cipher_settings.h"

void CipherSettings::applyKey(SqlConnection &conn, QString key)
{
    conn.exec(QStringLiteral("PRAGMA key = \"x'") + key + QStringLiteral("'\""));
    // Overwrites this function's own copy of the key text once the statement has run.
    key.fill(QLatin1Char('0'));
}

void CipherSettings::applyFormat(SqlConnection &conn)
{
    conn.exec(QStringLiteral("PRAGMA cipher_page_size = 4096"));
    conn.exec(QStringLiteral("PRAGMA kdf_iter = 64000"));
    conn.exec(QStringLiteral("PRAGMA cipher_hmac_algorithm = HMAC_SHA1"));
    conn.exec(QStringLiteral("PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1"));
}
