/*
 * Decrypts a backup stream in three steps. The constructor reads and checks the header, derives
 * the key and starts the libsodium secretstream. read() pulls length-prefixed chunks on demand and
 * copies plaintext out of the buffered chunk. expectEnd() confirms that the chunk tagged final was
 * fully consumed and that nothing follows it. The raw header bytes are kept only until the first
 * chunk, which authenticates them as additional data.
 */
#include "services/backup/backup_decryptor.h"

#include "base/app_exception.h"
#include "services/backup/backup_encryptor.h"
#include "services/backup/backup_key.h"

#include <QtEndian>

namespace {
AppException damaged()
{
    return AppException(QStringLiteral("The backup is damaged: a part of it does not match what was written."));
}

AppException cutShort()
{
    return AppException(QStringLiteral("The backup is incomplete: the file was cut short."));
}
} // namespace

BackupDecryptor::BackupDecryptor(QIODevice &in, const QByteArray &passphrase) : m_in(in)
{
    m_headerBytes = m_in.read(BackupHeader::kSize);
    const BackupHeader header = BackupHeader::parse(m_headerBytes);
    const BackupKey key(passphrase, header);
    // The check value is compared in constant time; a wrong passphrase stops here, before any
    // chunk is read.
    if (sodium_memcmp(key.check().data(), header.keyCheck.data(), header.keyCheck.size()) != 0)
        throw AppException(wrongPassphrase());
    if (crypto_secretstream_xchacha20poly1305_init_pull(&m_state, header.streamHeader.data(), key.streamKey()) != 0)
        throw damaged();
}

BackupDecryptor::~BackupDecryptor()
{
    // Wipes the stream state and the last decrypted chunk so that key material and plaintext do
    // not outlive the object.
    sodium_memzero(&m_state, sizeof m_state);
    if (!m_plain.isEmpty())
        sodium_memzero(m_plain.data(), std::size_t(m_plain.size()));
}

void BackupDecryptor::pullChunk()
{
    // Any chunk after the one tagged final means data was appended.
    if (m_final)
        throw damaged();
    char lengthBytes[4];
    const qint64 got = m_in.read(lengthBytes, 4);
    if (got == 0 && m_in.atEnd())
        throw cutShort();
    if (got != 4)
        throw cutShort();
    const quint32 length = qFromLittleEndian<quint32>(lengthBytes);
    constexpr quint32 maxLength = BackupEncryptor::kChunkBytes + crypto_secretstream_xchacha20poly1305_ABYTES;
    // A length below ABYTES cannot hold the authentication tag, and a length above kChunkBytes
    // plus ABYTES is never written by the encryptor; rejecting both before the resize bounds the
    // allocation.
    if (length < crypto_secretstream_xchacha20poly1305_ABYTES || length > maxLength)
        throw damaged();
    m_cipher.resize(length);
    if (m_in.read(m_cipher.data(), length) != qint64(length))
        throw cutShort();
    m_plain.resize(length - crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned long long plainLength = 0;
    unsigned char tag = 0;
    // Only the first chunk is bound to the header bytes, as on the encryptor side, so a changed
    // header fails on this pull.
    const bool first = !m_headerBytes.isEmpty();
    if (crypto_secretstream_xchacha20poly1305_pull(&m_state, reinterpret_cast<unsigned char *>(m_plain.data()),
            &plainLength, &tag, reinterpret_cast<const unsigned char *>(m_cipher.constData()), length,
            first ? reinterpret_cast<const unsigned char *>(m_headerBytes.constData()) : nullptr,
            first ? std::size_t(m_headerBytes.size()) : 0)
        != 0)
        throw damaged();
    m_headerBytes.clear();
    m_plain.resize(qsizetype(plainLength));
    m_offset = 0;
    m_final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
}

void BackupDecryptor::read(char *into, qint64 size)
{
    while (size > 0) {
        // After construction m_plain is empty and the offset is zero, so the first read pulls
        // here. An empty final chunk gives a part of zero, and the next pass pulls again and
        // throws.
        if (m_offset == m_plain.size())
            pullChunk();
        const qint64 part = std::min<qint64>(size, m_plain.size() - m_offset);
        std::memcpy(into, m_plain.constData() + m_offset, std::size_t(part));
        m_offset += part;
        into += part;
        size -= part;
    }
}

QByteArray BackupDecryptor::read(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    read(bytes.data(), size);
    return bytes;
}

void BackupDecryptor::expectEnd()
{
    if (m_offset != m_plain.size() || !m_final)
        throw damaged();
    char extra;
    if (m_in.read(&extra, 1) != 0)
        throw damaged();
}
