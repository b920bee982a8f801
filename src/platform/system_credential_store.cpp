/*
 * Builds the credential store for start-up: the OS keychain, wrapped in a delaying store only when
 * TALLYWICK_KEYRING_DELAY_MS parses as a positive integer; otherwise the keychain itself.
 */
#include "platform/system_credential_store.h"

#include "platform/keychain_credential_store.h"
#include "platform/slow_credential_store.h"

#include <QtGlobal>

std::shared_ptr<CredentialStore> SystemCredentialStore::make()
{
    auto store = std::make_shared<KeychainCredentialStore>();
    bool ok = false;
    const int delayMs = qEnvironmentVariableIntValue("TALLYWICK_KEYRING_DELAY_MS", &ok);
    if (ok && delayMs > 0)
        return std::make_shared<SlowCredentialStore>(std::move(store), std::chrono::milliseconds(delayMs));
    return store;
}
