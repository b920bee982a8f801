#pragma once

#include <QString>
#include <QStringList>

/// Where this platform's build keeps the files shipped beside the program.
class BundleLayout {
public:
    /// Folder of the shipped Tesseract below the asset folder ("tesseract/linux", ...).
    static QString tesseractAssetSubdir();
    static QString tesseractExecutableName();
    /// The program's files in that folder: the executable and, where the OS does not provide
    /// them, its libraries.
    static QStringList tesseractProgramFiles();
};
