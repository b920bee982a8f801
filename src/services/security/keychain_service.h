#pragma once

#include "database/database_key_source.h"
#include "platform/credential_store.h"
#include "services/security/db_key_policy.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class QLockFile;

/// Owns the database key in the secure credential store.
class KeychainService : public DatabaseKeySource {
public:
    explicit KeychainService(std::shared_ptr<CredentialStore> store);

    /// The stored key of the database at `databasePath`. A new 32-byte random key (64 lower-case
    /// hex digits) is made and stored only when nothing is stored and no database file exists
    /// there (DbKeyPolicy). Throws AppException when the store cannot be read ("The keyring is
    /// locked ..."), when the key of an existing database is missing, and when storing fails.
    QCoro::Task<QString> getOrGenerateDbKey(QString databasePath) override;

    /// What the store answers now, without making or writing anything.
    struct Lookup {
        DbKeyLookup result = DbKeyLookup::NotFound;
        QString key; // when Found
        QString error; // when StoreError
    };
    QCoro::Task<Lookup> lookUpDbKey();

    /// Puts a database key brought back by a restore or a recovery code into the store. Only an
    /// empty entry is filled: a stored key that differs belongs to a database this would make
    /// unreadable, so that is refused (AppException), as is a key that is not 64 hex digits.
    QCoro::Task<void> storeRestoredKey(QString key);
    static bool isWellFormedKey(const QString &key);

    static inline const QString kKeyEntry = QStringLiteral("db_encryption_key");
    static inline const QString kGeneratedEntry = QStringLiteral("db_key_generated");

private:
    /// Held while the store is read and a key written into it (see getOrGenerateDbKey).
    static QCoro::Task<std::unique_ptr<QLockFile>> keyLock();

    std::shared_ptr<CredentialStore> m_store;
};
