// Compiled against the database layer only: its own headers are found, a service header is not.
#include "database/app_database.h"
#include "services/security/keychain_service.h"
