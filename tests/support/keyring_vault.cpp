/*
 * Builds an empty vault: standard folders, then a database keyed through the system credential
 * store, opened fully before returning.
 */
#include "support/keyring_vault.h"

#include "base/app_exception.h"
#include "database/app_database.h"
#include "harness/sync_wait.h"
#include "platform/system_credential_store.h"
#include "services/security/keychain_service.h"
#include "services/vault/local_vault_service.h"

bool makeKeyringVault(const QString &root, QString *error)
{
    try {
        LocalVaultService::ensureStandardFolders(root);
        KeychainService keychain(SystemCredentialStore::make());
        AppDatabase db(AppDatabaseOptions {{}, [root] { return root; }, &keychain});
        syncWait(db.ensureOpen());
        return true;
    } catch (...) {
        // Any exception becomes false, with its message copied only when error is non-null.
        if (error)
            *error = exceptionMessage(std::current_exception());
        return false;
    }
}
