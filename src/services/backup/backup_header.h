#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstring>

/// The clear beginning of a backup file: a version, the Argon2id parameters and salt the key was
/// derived with, a check value that tells a wrong passphrase from a damaged file, and the
/// secretstream header. Everything after it is encrypted.
struct BackupHeader {
    static constexpr std::uint8_t kVersion = 1;
    static constexpr qsizetype kSaltBytes = 16;
    static constexpr qsizetype kCheckBytes = 16;
    static constexpr qsizetype kStreamHeaderBytes = 24;
    static constexpr qsizetype kDigestBytes = 16;
    /// magic(8) version(1) algorithm(1) opslimit(8) memlimit(8) salt check stream digest
    static constexpr qsizetype kSize = 8 + 1 + 1 + 8 + 8 + kSaltBytes + kCheckBytes + kStreamHeaderBytes + kDigestBytes;
    /// The most a header may ask for: a crafted file must not make the reader run for hours or
    /// exhaust memory before the passphrase is even checked.
    static constexpr std::uint64_t kMaxOpsLimit = 16;
    static constexpr std::uint64_t kMaxMemLimit = std::uint64_t(1) << 30;

    std::uint8_t version = kVersion;
    std::uint8_t algorithm = 0;
    std::uint64_t opsLimit = 0;
    std::uint64_t memLimit = 0;
    std::array<unsigned char, kSaltBytes> salt {};
    std::array<unsigned char, kCheckBytes> keyCheck {};
    std::array<unsigned char, kStreamHeaderBytes> streamHeader {};

    /// The kSize bytes written at the start of the file (ending with a digest of the rest).
    QByteArray serialize() const;
    /// Throws AppException when the bytes are not a header this program can read.
    static BackupHeader parse(const QByteArray &bytes);
};
