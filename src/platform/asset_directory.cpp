/*
 * Lists the candidate asset folders in priority order and resolves paths against them. path picks
 * the first candidate folder that exists. find checks each candidate for the file itself, so a
 * file can come from a later candidate when an earlier folder exists but lacks it.
 */
#include "platform/asset_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList AssetDirectory::candidates()
{
    QStringList dirs;
    const QString env = qEnvironmentVariable("TALLYWICK_ASSET_DIR");
    // An empty variable counts as unset.
    if (!env.isEmpty())
        dirs << env;
    const QString exeDir = QCoreApplication::applicationDirPath();
    dirs << exeDir + QStringLiteral("/assets");
    // Relative to the executable, so a package installed under any prefix finds its data.
    dirs << QDir::cleanPath(exeDir + QStringLiteral("/../share/tallywick"));
    return dirs;
}

QString AssetDirectory::path()
{
    const QStringList dirs = candidates();
    for (const QString &dir : dirs) {
        if (QFileInfo(dir).isDir())
            return dir;
    }
    // Returned even when it does not exist, so callers always get a path.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets");
}

QString AssetDirectory::find(const QString &relative)
{
    const QStringList dirs = candidates();
    for (const QString &dir : dirs) {
        const QString file = dir + QLatin1Char('/') + relative;
        // exists is also true for a folder, so a folder at that path matches as well.
        if (QFileInfo::exists(file))
            return file;
    }
    return {};
}
