/*
 * Picks the vault folder in order of precedence and tells whether a folder already holds the
 * program's database file, without creating anything.
 */
#include "services/vault/vault_root.h"

#include "services/vault/local_vault_service.h"

#include <QDir>
#include <QFileInfo>

QString VaultRoot::path(const PrefsService &prefs)
{
    if (const QString session = LocalVaultService::sessionRootDir(); !session.isEmpty())
        return session;
    if (const auto override = prefs.getRootDirOverride(); override && !override->isEmpty()) {
        // An override that is set but is not an existing folder is ignored rather than created.
        if (QFileInfo(*override).isDir())
            return *override;
    }
    return LocalVaultService::defaultRootDir();
}

bool VaultRoot::holdsVault(const QString &root)
{
    return QFileInfo(QDir(root).filePath(QStringLiteral("tallywick.db"))).isFile();
}
