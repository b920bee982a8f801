#pragma once

#include "services/backup/backup_header.h"

#include <QByteArray>

#include <array>
#include <cstdint>

/// The keys derived from a backup's passphrase with Argon2id: the stream key and the check value
/// kept in the header. Wiped when destroyed.
class BackupKey {
public:
    static constexpr qsizetype kKeyBytes = 32;

    /// Argon2id over the passphrase with the header's salt and limits. Throws AppException when the
    /// memory for it cannot be had.
    BackupKey(const QByteArray &passphrase, const BackupHeader &header);
    ~BackupKey();
    BackupKey(const BackupKey &) = delete;
    BackupKey &operator=(const BackupKey &) = delete;

    const unsigned char *streamKey() const { return m_stream.data(); }
    const std::array<unsigned char, BackupHeader::kCheckBytes> &check() const { return m_check; }

    /// The settings new backups are made with: about a second and 256 MiB on a current desktop.
    static std::uint64_t standardOpsLimit();
    static std::uint64_t standardMemLimit();

private:
    std::array<unsigned char, kKeyBytes> m_stream {};
    std::array<unsigned char, BackupHeader::kCheckBytes> m_check {};
};
