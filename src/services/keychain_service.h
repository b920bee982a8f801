#pragma once

#include "database/database_key_source.h"
#include "platform/credential_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

/// Owns the database key in the secure credential store.
class KeychainService : public DatabaseKeySource {
public:
    explicit KeychainService(std::shared_ptr<CredentialStore> store);

    /// The process-wide instance over the system's credential store.
    static KeychainService &instance();

    /// The stored key, or a new 32-byte random key (64 lower-case hex digits) stored first.
    QCoro::Task<QString> getOrGenerateDbKey() override;

    static inline const QString kKeyEntry = QStringLiteral("db_encryption_key");
    static inline const QString kGeneratedEntry = QStringLiteral("db_key_generated");

private:
    std::shared_ptr<CredentialStore> m_store;
};
