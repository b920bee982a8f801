/*
 * Builds the program's services and a document store over their database.
 */
#include "cli/cli_services.h"

// The base class is constructed first, so database() is ready when m_fileItems is built.
CliServices::CliServices(PrefsService prefs, std::shared_ptr<CredentialStore> credentials)
    : ProgramServices(std::move(prefs), std::move(credentials)), m_fileItems(database())
{
}
