#pragma once

#include <QString>

/// The program's temporary folders hold rendered pages of medical documents. Each is named after
/// the process that made it, so a start can remove those of processes that were killed.
class StaleTempFolders {
public:
    /// A QTemporaryDir template in the system temporary folder for this process.
    static QString folderTemplate();
    /// Removes the folders of processes that no longer run; returns how many were removed.
    static int sweep(const QString &tempRoot = {});

    static inline const QString kPrefix = QStringLiteral("tallywick-ocr-");
};
