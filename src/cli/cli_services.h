#pragma once

#include "services/file_item_service.h"
#include "services/program_services.h"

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
