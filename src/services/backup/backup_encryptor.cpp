/*
 * Encrypts a backup as a libsodium secretstream. The constructor picks a random salt, derives the
 * key and writes the serialized header. write() buffers plaintext into kChunkBytes chunks and
 * pushes each full one, and finish() pushes the remainder, possibly empty, tagged final. Each
 * chunk goes out as a little-endian u32 ciphertext length followed by the ciphertext, and the
 * first chunk is authenticated together with the header bytes.
 */
#include "services/backup/backup_encryptor.h"

#include "base/app_exception.h"

#include <QtEndian>

BackupEncryptor::BackupEncryptor(QIODevice &out, const QByteArray &passphrase, Limits limits) : m_out(out)
{
    if (sodium_init() < 0)
        throw AppException(QStringLiteral("The encryption library could not be started."));
    BackupHeader header;
    header.algorithm = crypto_pwhash_ALG_ARGON2ID13;
    header.opsLimit = limits.opsLimit;
    header.memLimit = limits.memLimit;
    randombytes_buf(header.salt.data(), header.salt.size());
    const BackupKey key(passphrase, header);
    header.keyCheck = key.check();
    crypto_secretstream_xchacha20poly1305_init_push(&m_state, header.streamHeader.data(), key.streamKey());
    m_headerBytes = header.serialize();
    if (m_out.write(m_headerBytes) != m_headerBytes.size())
        throw AppException(QStringLiteral("Cannot write the backup: ") + m_out.errorString());
    m_plain.reserve(kChunkBytes);
    // Sized once for the largest chunk: a four-byte length prefix, kChunkBytes of data and the tag
    // bytes.
    m_cipher.resize(4 + kChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES);
}

BackupEncryptor::~BackupEncryptor()
{
    sodium_memzero(&m_state, sizeof m_state);
    if (!m_plain.isEmpty())
        sodium_memzero(m_plain.data(), std::size_t(m_plain.size()));
}

void BackupEncryptor::write(const char *data, qint64 size)
{
    if (m_finished)
        throw std::logic_error("BackupEncryptor::write after finish");
    while (size > 0) {
        const qint64 room = kChunkBytes - m_plain.size();
        const qint64 part = std::min(room, size);
        m_plain.append(data, part);
        data += part;
        size -= part;
        // A full buffer is pushed at once with tag 0. A stream whose size is a multiple of
        // kChunkBytes therefore ends with an empty final chunk from finish().
        if (m_plain.size() == kChunkBytes)
            pushChunk(0);
    }
}

void BackupEncryptor::finish()
{
    // Repeated calls return without writing a second final chunk.
    if (m_finished)
        return;
    pushChunk(crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    m_finished = true;
}

void BackupEncryptor::pushChunk(unsigned char tag)
{
    // Each chunk: its ciphertext length (little-endian u32), then the ciphertext.
    auto *cipher = reinterpret_cast<unsigned char *>(m_cipher.data()) + 4;
    unsigned long long cipherLength = 0;
    const bool first = !m_headerBytes.isEmpty();
    crypto_secretstream_xchacha20poly1305_push(&m_state, cipher, &cipherLength,
        reinterpret_cast<const unsigned char *>(m_plain.constData()), std::size_t(m_plain.size()),
        first ? reinterpret_cast<const unsigned char *>(m_headerBytes.constData()) : nullptr,
        first ? std::size_t(m_headerBytes.size()) : 0, tag);
    m_headerBytes.clear();
    qToLittleEndian(quint32(cipherLength), m_cipher.data());
    const qint64 total = qint64(cipherLength) + 4;
    if (m_out.write(m_cipher.constData(), total) != total)
        throw AppException(QStringLiteral("Cannot write the backup: ") + m_out.errorString());
    // Plaintext is wiped after each push so that it does not remain in the reused buffer.
    sodium_memzero(m_plain.data(), std::size_t(m_plain.size()));
    m_plain.resize(0);
}
