#pragma once

#include "services/backup/backup_key.h"

#include <QByteArray>
#include <QIODevice>

#include <sodium.h>

#include <cstdint>
#include <memory>

/// Writes a backup stream: the header, then the plaintext written to it encrypted and
/// authenticated in chunks of kChunkBytes (XChaCha20-Poly1305 secretstream). The last chunk is
/// tagged final, so a file cut at a chunk boundary is still known to be incomplete.
class BackupEncryptor {
public:
    static constexpr qsizetype kChunkBytes = 1 << 20;

    struct Limits {
        std::uint64_t opsLimit = BackupKey::standardOpsLimit();
        std::uint64_t memLimit = BackupKey::standardMemLimit();
    };

    /// Derives the key and writes the header. Throws AppException when writing fails.
    BackupEncryptor(QIODevice &out, const QByteArray &passphrase, Limits limits);
    ~BackupEncryptor();
    BackupEncryptor(const BackupEncryptor &) = delete;
    BackupEncryptor &operator=(const BackupEncryptor &) = delete;

    void write(const char *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    /// Writes the last chunk; nothing may be written after it.
    void finish();

private:
    void pushChunk(unsigned char tag);

    QIODevice &m_out;
    crypto_secretstream_xchacha20poly1305_state m_state {};
    QByteArray m_headerBytes; // the first chunk authenticates the header
    QByteArray m_plain;
    QByteArray m_cipher;
    bool m_finished = false;
};
