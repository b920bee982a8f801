/*
 * Names, for Windows, where the bundled Tesseract program lives in the application bundle and
 * which files make it up: the asset folder, the executable's file name and every program file that
 * must sit beside the executable for it to run.
 */
#include "platform/bundle_layout.h"

QString BundleLayout::tesseractAssetSubdir()
{
    // Relative, with forward slashes, which Qt's path functions accept on every platform.
    return QStringLiteral("tesseract/windows");
}

QString BundleLayout::tesseractExecutableName()
{
    // The same name heads tesseractProgramFiles, so the executable is among the files that list
    // covers.
    return QStringLiteral("tesseract.exe");
}

QStringList BundleLayout::tesseractProgramFiles()
{
    // Built once on first call (a function-local static, initialised once even across threads) and
    // returned on every later call; the entries are exact file names, so a bundled build whose
    // DLLs are named differently needs this list changed to match.
    static const QStringList files = {
        QStringLiteral("tesseract.exe"),
        QStringLiteral("libtesseract-5.dll"),
        QStringLiteral("libleptonica-6.dll"),
        QStringLiteral("libarchive-13.dll"),
        QStringLiteral("libb2-1.dll"),
        QStringLiteral("libbrotlicommon.dll"),
        QStringLiteral("libbrotlidec.dll"),
        QStringLiteral("libbz2-1.dll"),
        QStringLiteral("libcairo-2.dll"),
        QStringLiteral("libcrypto-3-x64.dll"),
        QStringLiteral("libdatrie-1.dll"),
        QStringLiteral("libdeflate.dll"),
        QStringLiteral("libexpat-1.dll"),
        QStringLiteral("libffi-8.dll"),
        QStringLiteral("libfontconfig-1.dll"),
        QStringLiteral("libfreetype-6.dll"),
        QStringLiteral("libfribidi-0.dll"),
        QStringLiteral("libgcc_s_seh-1.dll"),
        QStringLiteral("libgif-7.dll"),
        QStringLiteral("libgio-2.0-0.dll"),
        QStringLiteral("libglib-2.0-0.dll"),
        QStringLiteral("libgmodule-2.0-0.dll"),
        QStringLiteral("libgobject-2.0-0.dll"),
        QStringLiteral("libgraphite2.dll"),
        QStringLiteral("libharfbuzz-0.dll"),
        QStringLiteral("libiconv-2.dll"),
        QStringLiteral("libicudt75.dll"),
        QStringLiteral("libicuin75.dll"),
        QStringLiteral("libicuuc75.dll"),
        QStringLiteral("libintl-8.dll"),
        QStringLiteral("libjbig-0.dll"),
        QStringLiteral("libjpeg-8.dll"),
        QStringLiteral("libLerc.dll"),
        QStringLiteral("liblz4.dll"),
        QStringLiteral("liblzma-5.dll"),
        QStringLiteral("libopenjp2-7.dll"),
        QStringLiteral("libpango-1.0-0.dll"),
        QStringLiteral("libpangocairo-1.0-0.dll"),
        QStringLiteral("libpangoft2-1.0-0.dll"),
        QStringLiteral("libpangowin32-1.0-0.dll"),
        QStringLiteral("libpcre2-8-0.dll"),
        QStringLiteral("libpixman-1-0.dll"),
        QStringLiteral("libpng16-16.dll"),
        QStringLiteral("libsharpyuv-0.dll"),
        QStringLiteral("libstdc++-6.dll"),
        QStringLiteral("libthai-0.dll"),
        QStringLiteral("libtiff-6.dll"),
        QStringLiteral("libwebp-7.dll"),
        QStringLiteral("libwebpmux-3.dll"),
        QStringLiteral("libwinpthread-1.dll"),
        QStringLiteral("libzstd.dll"),
        QStringLiteral("zlib1.dll"),
    };
    return files;
}
