#include "platform/bundle_layout.h"

QString BundleLayout::tesseractAssetSubdir()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("tesseract/macos");
#else
    return QStringLiteral("tesseract/linux");
#endif
}

QString BundleLayout::tesseractExecutableName()
{
    return QStringLiteral("tesseract");
}

QStringList BundleLayout::tesseractProgramFiles()
{
    // The executable links against the system's libtesseract, which the OS packages bring.
    static const QStringList files = {QStringLiteral("tesseract")};
    return files;
}
