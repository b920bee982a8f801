#pragma once

#include <QString>

/// The database key written for people: 56 characters of Crockford's base32 in groups of four
/// (the 32 key bytes and a 3-byte checksum), so a typo is caught before anything is stored.
namespace RecoveryCode {
/// The code of a key of 64 hex digits.
QString fromKey(const QString &hexKey);
/// The key of a code; case, spaces and dashes do not matter, O reads as 0, I and L as 1.
/// Throws AppException when it is not a code or its checksum does not match.
QString toKey(const QString &code);
} // namespace RecoveryCode
