#pragma once

#include "services/app/prefs_service.h"

#include <QString>

/// Where a run's vault is, found without creating anything, and whether a folder holds one.
namespace VaultRoot {
/// The folder LocalVaultService::getRootDir returns for these preferences: the session's folder,
/// the chosen folder when it exists, or the default one.
QString path(const PrefsService &prefs);
/// Whether `root` holds a vault: the database the program opens there.
bool holdsVault(const QString &root);
} // namespace VaultRoot
