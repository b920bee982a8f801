#pragma once

#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QString>

class KeychainService;

/// The way back when the keyring has lost the database key: the key as a printable recovery
/// code, and a code taken back into the keyring once it is known to open the vault's database.
class KeyRecovery {
public:
    KeyRecovery(KeychainService &keychain, LocalVaultService vault);

    /// The recovery code of the stored key; throws AppException when the keyring has none.
    QCoro::Task<QString> code();
    /// Stores the key of `code` after checking, off the caller's thread, that it opens the vault's
    /// database. Throws AppException with the reason; then nothing was stored.
    QCoro::Task<void> recover(QString code);

    /// The database file of the vault.
    QString databasePath() const;
    /// What is left when neither a recovery code nor a backup exists.
    static QString noWayBack()
    {
        return QStringLiteral("Without the recovery code or a backup, the database cannot be read by anyone: its "
                              "data cannot be recovered.");
    }

private:
    KeychainService &m_keychain;
    LocalVaultService m_vault;
};
