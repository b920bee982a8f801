#pragma once

#include "platform/credential_store.h"

/// CredentialStore on QtKeychain (Secret Service on Linux, Credential Manager on Windows). The
/// plaintext fallback is disabled: without a secure store the operations fail.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Tallywick"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

private:
    QString m_service;
};
