#include "services/security/db_key_policy.h"

DbKeyAction DbKeyPolicy::decide(DbKeyLookup lookup, bool databaseExists)
{
    switch (lookup) {
    case DbKeyLookup::Found:
        return DbKeyAction::UseStored;
    case DbKeyLookup::NotFound:
        // A locked keyring whose prompt was dismissed also answers "not found": with a database
        // on disk a new key would make every record unreadable for good.
        return databaseExists ? DbKeyAction::FailMissingKey : DbKeyAction::GenerateAndStore;
    case DbKeyLookup::StoreError:
        break;
    }
    return DbKeyAction::FailStoreError;
}
