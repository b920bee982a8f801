#pragma once

/// What the credential store answered when asked for the database key.
enum class DbKeyLookup {
    Found, // a non-empty key is stored
    NotFound, // no entry, or an empty one
    StoreError, // the store failed: locked, dismissed prompt, no daemon
};

/// What getOrGenerateDbKey does about it.
enum class DbKeyAction {
    UseStored, // return the stored key
    GenerateAndStore, // no database exists yet: make a key and store it
    FailMissingKey, // a database exists but its key is gone: never make another one
    FailStoreError, // report the store's failure; the caller may look again later
};

/// The one rule that keeps a database from losing its key: a key is made only for a vault that
/// has no database file yet, and nothing is ever written when the store could not be read.
namespace DbKeyPolicy {
DbKeyAction decide(DbKeyLookup lookup, bool databaseExists);
} // namespace DbKeyPolicy
