/*
 * Turns a passphrase, with the salt and limits from a header, into one Argon2id master key. The
 * libsodium KDF then splits it into a 32-byte stream key (subkey 1) and a check value, which is
 * the first kCheckBytes of subkey 2. The master key and the full check buffer are wiped before the
 * constructor returns, and the destructor wipes what is kept.
 */
#include "services/backup/backup_key.h"

#include "base/app_exception.h"

#include <sodium.h>

namespace {
// Subkey ids below one master key; the context is fixed for this file format.
constexpr char kContext[crypto_kdf_CONTEXTBYTES] = {'T', 'W', 'B', 'a', 'c', 'k', 'u', 'p'};
constexpr std::uint64_t kStreamSubkey = 1;
constexpr std::uint64_t kCheckSubkey = 2;
} // namespace

BackupKey::BackupKey(const QByteArray &passphrase, const BackupHeader &header)
{
    // sodium_init must succeed before any other libsodium call; it returns -1 only on failure.
    if (sodium_init() < 0)
        throw AppException(QStringLiteral("The encryption library could not be started."));
    std::array<unsigned char, crypto_kdf_KEYBYTES> master {};
    if (crypto_pwhash(master.data(), master.size(), passphrase.constData(), std::size_t(passphrase.size()),
            header.salt.data(), header.opsLimit, std::size_t(header.memLimit), header.algorithm)
        != 0)
        throw AppException(QStringLiteral("Not enough memory to derive the backup key from the passphrase."));
    // Derived at 32 bytes and cut to kCheckBytes when it is copied into m_check.
    std::array<unsigned char, 32> check {};
    crypto_kdf_derive_from_key(m_stream.data(), m_stream.size(), kStreamSubkey, kContext, master.data());
    crypto_kdf_derive_from_key(check.data(), check.size(), kCheckSubkey, kContext, master.data());
    std::memcpy(m_check.data(), check.data(), m_check.size());
    sodium_memzero(master.data(), master.size());
    sodium_memzero(check.data(), check.size());
}

BackupKey::~BackupKey()
{
    sodium_memzero(m_stream.data(), m_stream.size());
    sodium_memzero(m_check.data(), m_check.size());
}

std::uint64_t BackupKey::standardOpsLimit()
{
    return crypto_pwhash_OPSLIMIT_MODERATE;
}

std::uint64_t BackupKey::standardMemLimit()
{
    return crypto_pwhash_MEMLIMIT_MODERATE;
}
