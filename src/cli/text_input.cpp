#include "cli/text_input.h"

#include "base/app_exception.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cstdio>

namespace {
// A document is read by OCR first; its bytes taken for text would give fields out of noise.
void requireText(const QByteArray &bytes, const QString &source)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray picture = QImageReader::imageFormat(&buffer);
    const QString hint = QStringLiteral("; read its text with 'tallywick-cli ocr' first");
    if (bytes.left(1024).contains("%PDF-"))
        throw AppException(source + QStringLiteral(" is a PDF, not text") + hint);
    static const QList<QByteArray> pictures {"png", "jpeg", "jpg", "tiff", "tif", "bmp", "gif", "webp"};
    if (pictures.contains(picture))
        throw AppException(source + QStringLiteral(" is a ") + QString::fromLatin1(picture.toUpper())
            + QStringLiteral(" picture, not text") + hint);
    // Invalid UTF-8 in a text (a stray byte from a scan's text layer) is read with replacement
    // characters; a NUL byte says the input is binary, not text.
    if (bytes.contains('\0'))
        throw AppException(source + QStringLiteral(" is not text"));
}
} // namespace

QByteArray readTextInput(const QStringList &args)
{
    QFile in;
    if (args.isEmpty()) {
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read standard input: ") + in.errorString());
    } else {
        in.setFileName(args.first());
        if (!in.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read file: ") + args.first() + QStringLiteral(" (")
                + in.errorString() + QStringLiteral(")"));
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw AppException(QStringLiteral("Cannot read file: ") + in.fileName() + QStringLiteral(" (")
            + in.errorString() + QStringLiteral(")"));
    requireText(bytes, args.isEmpty() ? QStringLiteral("Standard input") : args.first());
    return bytes;
}
