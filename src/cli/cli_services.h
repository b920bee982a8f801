#pragma once

#include "services/app/program_services.h"
#include "services/documents/file_item_service.h"

/// What one run of the tool works on, built completely before its command starts: the program's
/// services over the given preferences and credential store, and the store of documents over
/// their database.
class CliServices : public ProgramServices {
public:
    CliServices(PrefsService prefs, std::shared_ptr<CredentialStore> credentials);

    FileItemService &fileItems() { return m_fileItems; }

private:
    FileItemService m_fileItems;
};
