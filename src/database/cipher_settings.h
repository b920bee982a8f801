#pragma once

#include "database/sql_connection.h"

#include <QString>

/// The statements that key a connection and fix the file's cipher format; every connection to a
/// database of the program runs them first, in this order.
namespace CipherSettings {
/// Runs the raw-key statement; the key's text never reaches a log or an error message.
void applyKey(SqlConnection &conn, QString key);
/// Page size, key derivation and HMAC settings. They must be in force before the first page is
/// read or written: a file written with one format can never be read back with another.
void applyFormat(SqlConnection &conn);
} // namespace CipherSettings
