/*
 * Turns a BackupHeader into its fixed kSize bytes and back. serialize appends the magic, the
 * version and algorithm bytes, both limits as little-endian 64-bit values, then salt, key check
 * and stream header, and ends with a generic-hash digest of all of them. parse checks the magic,
 * then the length, then the digest, and only after that reads the fields in the same order. A
 * foreign file, a short file and a changed header each get their own message before any field is
 * trusted.
 */
#include "services/backup/backup_header.h"

#include "base/app_exception.h"

#include <QtEndian>

#include <sodium.h>

namespace {
constexpr char kMagic[8] = {'T', 'W', 'B', 'A', 'C', 'K', 'U', 'P'};

// Fixed little-endian order, so a file reads the same on any machine: value 1 is written as 01 00
// 00 00 00 00 00 00.
void appendU64(QByteArray &out, std::uint64_t value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

// An unkeyed hash (null key) cut to kDigestBytes. Anyone can recompute it, so it tells a damaged
// header from a sound one.
QByteArray digestOf(const QByteArray &bytes)
{
    QByteArray digest(BackupHeader::kDigestBytes, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(digest.data()), size_t(digest.size()),
        reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()), nullptr, 0);
    return digest;
}

// Copies exactly N bytes and moves the cursor past them. The caller must know that N bytes remain;
// parse makes sure of this by checking kSize first.
template <std::size_t N> void take(std::array<unsigned char, N> &into, const char *&at)
{
    std::memcpy(into.data(), at, N);
    at += N;
}
} // namespace

QByteArray BackupHeader::serialize() const
{
    QByteArray out;
    out.reserve(kSize);
    out.append(kMagic, sizeof kMagic);
    out.append(char(version));
    out.append(char(algorithm));
    appendU64(out, opsLimit);
    appendU64(out, memLimit);
    out.append(reinterpret_cast<const char *>(salt.data()), kSaltBytes);
    out.append(reinterpret_cast<const char *>(keyCheck.data()), kCheckBytes);
    out.append(reinterpret_cast<const char *>(streamHeader.data()), kStreamHeaderBytes);
    // The digest covers every byte appended so far, so it goes last and the total comes to kSize.
    out.append(digestOf(out));
    return out;
}

BackupHeader BackupHeader::parse(const QByteArray &bytes)
{
    // The magic is tested before the length, so a short foreign file is reported as not a backup
    // rather than as damaged.
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        throw AppException(QStringLiteral("This file is not a Tallywick backup."));
    if (bytes.size() < kSize)
        throw AppException(QStringLiteral("The backup is damaged: it ends inside its header."));
    // The first kSize - kDigestBytes bytes are hashed and compared with the stored digest that
    // follows them. Any bytes after kSize are not looked at here.
    const QByteArray body = bytes.left(kSize - kDigestBytes);
    if (digestOf(body) != bytes.mid(kSize - kDigestBytes, kDigestBytes))
        throw AppException(QStringLiteral("The backup is damaged: its header was changed."));
    BackupHeader header;
    const char *at = bytes.constData() + sizeof kMagic;
    header.version = std::uint8_t(*at++);
    header.algorithm = std::uint8_t(*at++);
    // The version is checked only after the digest, so a changed version byte is reported as
    // damage, not as a newer format.
    if (header.version != kVersion)
        throw AppException(
            QStringLiteral("This backup was made by a newer version of Tallywick (format %1).").arg(header.version));
    header.opsLimit = qFromLittleEndian<std::uint64_t>(at);
    at += 8;
    header.memLimit = qFromLittleEndian<std::uint64_t>(at);
    at += 8;
    // Bounds the Argon2id cost the file asks for before any key is derived from it.
    if (header.algorithm != crypto_pwhash_ALG_ARGON2ID13 || header.opsLimit < crypto_pwhash_OPSLIMIT_MIN
        || header.opsLimit > kMaxOpsLimit || header.memLimit < crypto_pwhash_MEMLIMIT_MIN
        || header.memLimit > kMaxMemLimit)
        throw AppException(QStringLiteral("The backup asks for key derivation settings this program does not accept."));
    take(header.salt, at);
    take(header.keyCheck, at);
    take(header.streamHeader, at);
    return header;
}
