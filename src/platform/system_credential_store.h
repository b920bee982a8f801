#pragma once

#include "platform/credential_store.h"

#include <memory>

/// The system's credential store, as the program's start-up hands it to its key source.
namespace SystemCredentialStore {
/// The OS keyring. With TALLYWICK_KEYRING_DELAY_MS set to a positive number of milliseconds, every
/// answer comes that much later: the start-up benchmark measures against a slow keyring with it.
std::shared_ptr<CredentialStore> make();
} // namespace SystemCredentialStore
