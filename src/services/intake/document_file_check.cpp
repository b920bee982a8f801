/*
 * Decides whether a picked file may be stored and returns the reason it may not, as the end of a
 * sentence. Cheap checks come first: the path must exist and be a regular, readable, non-empty
 * file. The content then decides the type: a PDF marker near the start, or else a picture format
 * Qt recognises from the list. In both cases the kind implied by the file name must agree. A
 * picture is decoded in full and refused when it is damaged or a single colour.
 */
#include "services/intake/document_file_check.h"

#include "models/file_item.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

const QString kTypes = QStringLiteral("a PDF, PNG, JPEG, TIFF or BMP file");

// A PDF's header may follow a little leading junk, which readers accept.
bool looksLikePdf(QFile &file)
{
    // peek leaves the read position at 0; only the first 1024 bytes are searched, so a marker that
    // begins later does not count.
    return file.peek(1024).contains("%PDF-");
}

// Every pixel the same: a picture that holds nothing to read.
bool isOneColour(const QImage &image)
{
    // Every pixel of a greyscale copy is compared with its first pixel. The caller passes only a
    // decoded, non-null image, so row 0 exists.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const uchar first = grey.constScanLine(0)[0];
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<QString> DocumentFileCheck::refusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("does not exist");
    if (info.isDir())
        return QStringLiteral("is a folder");
    if (!info.isFile())
        return QStringLiteral("is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read (") + file.errorString() + QLatin1Char(')');
    if (file.size() == 0)
        return QStringLiteral("is empty");

    // The name-based kind that the later checks compare against: "pdf" or "image".
    const QString kindByName = FileItem::kindForFileName(info.fileName());
    if (looksLikePdf(file)) {
        if (kindByName != QLatin1String("pdf"))
            return QStringLiteral("is a PDF but its name does not end in .pdf");
        return std::nullopt;
    }
    // Qt's format detection on the open device, which is used to pick the decoder below.
    const QByteArray format = QImageReader::imageFormat(&file);
    // Both spellings of the JPEG and TIFF names are accepted.
    static const QList<QByteArray> pictures {"png", "jpeg", "jpg", "tiff", "tif", "bmp"};
    if (!pictures.contains(format))
        return QStringLiteral("is not ") + kTypes;
    if (kindByName != QLatin1String("image"))
        return QStringLiteral("is a ") + QString::fromLatin1(format.toUpper())
            + QStringLiteral(" picture but its name does not end in .png, .jpg, .jpeg, .tif, .tiff or .bmp");
    // Rewinds, so the reader starts at the first byte whatever detection left.
    file.seek(0);
    QImageReader reader(&file, format);
    // Decodes the whole picture; a null image means decoding failed, and the reader's error is
    // quoted.
    const QImage image = reader.read();
    if (image.isNull())
        return QStringLiteral("is a damaged ") + QString::fromLatin1(format.toUpper()) + QStringLiteral(" picture (")
            + reader.errorString() + QLatin1Char(')');
    if (isOneColour(image))
        return QStringLiteral("is a blank picture (every pixel the same colour)");
    return std::nullopt;
}
