#include "services/security/keychain_service.h"

#include "base/app_exception.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <memory>

KeychainService::KeychainService(std::shared_ptr<CredentialStore> store) : m_store(std::move(store))
{
}

QCoro::Task<KeychainService::Lookup> KeychainService::lookUpDbKey()
{
    Lookup lookup;
    try {
        const std::optional<QString> stored = co_await m_store->read(kKeyEntry);
        if (stored && !stored->isEmpty()) {
            lookup.result = DbKeyLookup::Found;
            lookup.key = *stored;
        }
    } catch (...) {
        lookup.result = DbKeyLookup::StoreError;
        lookup.error = exceptionMessage(std::current_exception());
    }
    co_return lookup;
}

QCoro::Task<std::unique_ptr<QLockFile>> KeychainService::keyLock()
{
    const QString lockDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(lockDir);
    auto lock = std::make_unique<QLockFile>(QDir(lockDir).filePath(QStringLiteral("tallywick-db-key.lock")));
    for (int attempt = 0; !lock->tryLock(0); ++attempt) {
        if (attempt >= 200)
            throw AppException(QStringLiteral("Another Tallywick process is storing the database key; try again."));
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
    co_return lock;
}

QCoro::Task<QString> KeychainService::getOrGenerateDbKey(QString databasePath)
{
    // An empty file is what a first opening leaves when it was stopped before the first write.
    const QFileInfo database(databasePath);
    const bool databaseExists = database.exists() && database.size() > 0;
    // Two processes opening a new vault at once (the window and the command-line tool) would each
    // make a key, and the later write would leave the other's new database unreadable for good.
    // Without a database, the store is read and the key made under a lock shared by this user's
    // processes, so the second finds the first one's key.
    std::unique_ptr<QLockFile> lock;
    if (!databaseExists) {
        auto locking = keyLock();
        lock = co_await std::move(locking);
    }
    auto first = lookUpDbKey();
    Lookup lookup = co_await first;
    switch (DbKeyPolicy::decide(lookup.result, databaseExists)) {
    case DbKeyAction::UseStored:
        co_return lookup.key;
    case DbKeyAction::FailStoreError:
        throw AppException(QStringLiteral("The keyring is locked or refused access (") + lookup.error
            + QStringLiteral("). Unlock it and try again; the database key is never replaced."));
    case DbKeyAction::FailMissingKey:
        throw AppException(QStringLiteral(
            "The database key is missing from the keyring, but the database %1 exists and can only be "
            "read with its own key. If the keyring is locked, unlock it and try again. Otherwise give its "
            "recovery code back (\"tallywick-cli key recover\", or the window's missing-key dialog), or restore "
            "the keyring entry \"%2\" of the service \"Tallywick\" from a backup of this user account's "
            "keyring. No new key was made, so the database stays as it is.")
                               .arg(databasePath, kKeyEntry));
    case DbKeyAction::GenerateAndStore:
        break;
    }

    // QRandomGenerator::system() draws from the operating system's secure source.
    std::array<quint32, 8> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray bytes(reinterpret_cast<const char *>(words.data()), 32);
    const QString key = QString::fromLatin1(bytes.toHex());
    bytes.fill('\0');

    try {
        co_await m_store->write(kKeyEntry, key);
        co_await m_store->write(kGeneratedEntry, QStringLiteral("true"));
    } catch (...) {
        throw AppException(QStringLiteral("The new database key could not be stored in the keyring: ")
            + exceptionMessage(std::current_exception()));
    }
    co_return key;
}

bool KeychainService::isWellFormedKey(const QString &key)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(key).hasMatch();
}

QCoro::Task<void> KeychainService::storeRestoredKey(QString key)
{
    if (!isWellFormedKey(key))
        throw AppException(QStringLiteral("The database key to restore is not a key of this program."));
    // Looked up and written under the same lock as a new key, so neither replaces the other.
    auto locking = keyLock();
    const std::unique_ptr<QLockFile> lock = co_await std::move(locking);
    auto looking = lookUpDbKey();
    const Lookup lookup = co_await looking;
    switch (lookup.result) {
    case DbKeyLookup::Found:
        if (lookup.key == key)
            co_return;
        throw AppException(QStringLiteral("The keyring already holds a different database key; it was left as it is."));
    case DbKeyLookup::StoreError:
        throw AppException(QStringLiteral("The keyring could not be read (") + lookup.error
            + QStringLiteral("). Unlock it and try again."));
    case DbKeyLookup::NotFound:
        break;
    }
    try {
        co_await m_store->write(kKeyEntry, key);
        co_await m_store->write(kGeneratedEntry, QStringLiteral("true"));
    } catch (...) {
        throw AppException(QStringLiteral("The database key could not be stored in the keyring: ")
            + exceptionMessage(std::current_exception()));
    }
}
