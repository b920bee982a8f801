#pragma once

#include <QString>
#include <QStringList>

/// Where the read-only files shipped with the program (Tesseract, typefaces, logo) live: the
/// "assets" folder beside the executable in a build tree or a Windows install, or the shared data
/// folder of an installed copy on Linux ("<prefix>/share/tallywick" beside "<prefix>/bin").
class AssetDirectory {
public:
    /// The folders looked at, in order: $TALLYWICK_ASSET_DIR when set, then beside the executable,
    /// then the shared data folder.
    static QStringList candidates();
    /// The first candidate that exists; the folder beside the executable when none does.
    static QString path();
    /// The first existing file at `relative` under the candidates; empty when none has it.
    static QString find(const QString &relative);
};
