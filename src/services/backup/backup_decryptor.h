#pragma once

#include <QByteArray>
#include <QIODevice>

#include <sodium.h>

/// Reads a backup stream written by BackupEncryptor. Every chunk is authenticated before any of
/// its bytes are handed out; a changed byte, a cut file or bytes after the last chunk throw.
class BackupDecryptor {
public:
    /// Reads the header and checks the passphrase against it. Throws AppException: not a backup,
    /// a damaged header, or "The passphrase is wrong."
    BackupDecryptor(QIODevice &in, const QByteArray &passphrase);
    ~BackupDecryptor();
    BackupDecryptor(const BackupDecryptor &) = delete;
    BackupDecryptor &operator=(const BackupDecryptor &) = delete;

    /// Exactly `size` bytes of plaintext; throws when the stream ends first or a chunk is damaged.
    void read(char *into, qint64 size);
    QByteArray read(qint64 size);
    /// Throws unless the final chunk has been read completely and nothing follows it.
    void expectEnd();

    static QString wrongPassphrase() { return QStringLiteral("The passphrase is wrong."); }

private:
    void pullChunk();

    QIODevice &m_in;
    crypto_secretstream_xchacha20poly1305_state m_state {};
    QByteArray m_headerBytes;
    QByteArray m_cipher;
    QByteArray m_plain;
    qsizetype m_offset = 0;
    bool m_final = false;
};
