/*
 * Builds the message for a failed read: a fault of the file itself wins over the read's error, and
 * otherwise the error is reworded to name the user's file. problemOf runs cheap checks (folder,
 * existence, permission, size) before reading the first bytes, and reads bytes only for files
 * whose name makes them a PDF or an image.
 */
#include "services/ocr/read_failure_text.h"

#include "models/file_item.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Enough of the start of a file to see what it is.
QByteArray head(const QString &file, qint64 bytes)
{
    // An unopenable file gives an empty array, and then both checks below report false.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(bytes);
}

bool looksLikePdf(const QString &file)
{
    // Readers accept the marker anywhere in the first kilobyte.
    return head(file, 1024).contains("%PDF-");
}

bool looksLikePicture(const QString &file)
{
    // Sixteen bytes cover every prefix tested here, including the four bytes at offset 8 that
    // follow the RIFF marker.
    const QByteArray start = head(file, 16);
    return start.startsWith("\x89PNG\r\n\x1a\n") || start.startsWith("\xff\xd8\xff") || start.startsWith("II*\0")
        || start.startsWith(QByteArray("MM\0*", 4)) || start.startsWith("BM") || start.startsWith("GIF8")
        || (start.startsWith("RIFF") && start.mid(8, 4) == "WEBP") || start.startsWith("P1") || start.startsWith("P2")
        || start.startsWith("P3") || start.startsWith("P4") || start.startsWith("P5") || start.startsWith("P6");
}

} // namespace

const QString ReadFailureText::kTesseractAdvice
    = QStringLiteral("\n\nMake sure Tesseract is installed and in PATH, or set a custom path in Settings.");

std::optional<QString> ReadFailureText::problemOf(const QString &file)
{
    const QFileInfo info(file);
    // A folder is checked first because it also exists; a missing file is reported before
    // permission and size, which would fail for it too.
    if (info.isDir())
        return file + QStringLiteral(" is a folder");
    if (!info.exists())
        return file + QStringLiteral(" does not exist");
    if (!info.isReadable())
        return file + QStringLiteral(" cannot be read (no permission)");
    // An empty file is reported here, before the byte checks would call it not a PDF or not a
    // picture.
    if (info.size() == 0)
        return file + QStringLiteral(" is empty");
    // Files of any other kind get no byte check.
    const QString kind = FileItem::kindForFileName(info.fileName());
    if (kind == QLatin1String("pdf") && !looksLikePdf(file))
        return file + QStringLiteral(" is not a PDF");
    if (kind == QLatin1String("image") && !looksLikePicture(file))
        return file + QStringLiteral(" is not a picture");
    return std::nullopt;
}

bool ReadFailureText::isTesseractMissing(const QString &error)
{
    return error.contains(QLatin1String("Tesseract not found"));
}

QString ReadFailureText::describe(const QString &userFile, const QString &readFile, const QString &error)
{
    // The file's own fault first: a file Tesseract cannot decode can make it print "not found".
    if (std::optional<QString> problem = problemOf(userFile))
        return *problem;
    // A missing Tesseract keeps its message as it is, with no path replaced and no prefix
    // stripped.
    if (isTesseractMissing(error))
        return error;
    // Messages about the vault copy name the file the user knows.
    QString text = error;
    // Every occurrence of the vault path is replaced; nothing is replaced when no read path is
    // given or it is the user's own.
    if (!readFile.isEmpty() && readFile != userFile)
        text.replace(readFile, userFile);
    static const QString exception = QStringLiteral("Exception: ");
    // Repeated prefixes are all removed: "Exception: Exception: bad image" becomes "bad image".
    while (text.startsWith(exception))
        text.remove(0, exception.size());
    return text;
}
