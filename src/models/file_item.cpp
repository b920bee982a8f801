/*
 * Answers questions about a FileItem's fields and builds changed copies of it. It also maps file
 * names and stored paths to the kind, batch path and display name an item uses.
 */
#include "models/file_item.h"

namespace {
const QString kBatchScheme = QStringLiteral("batch://");
}

bool FileItem::isBatch() const
{
    // Both parts are needed: a "batch" type with no file ids, or an empty list, is not a batch.
    return m_f.type == QLatin1String("batch") && m_f.batchFileIds && !m_f.batchFileIds->isEmpty();
}

bool FileItem::hasOcrText() const
{
    return m_f.rawText && !m_f.rawText->isEmpty();
}

FileItem FileItem::copyWith(const Changes &changes) const
{
    Fields f = m_f;
    // Fields left none in changes keep their old values, so copyWith can set parsed or rawText but
    // never clear them.
    if (changes.id)
        f.id = *changes.id;
    if (changes.parsed)
        f.parsed = changes.parsed;
    if (changes.rawText)
        f.rawText = changes.rawText;
    if (changes.serviceDate)
        f.serviceDate = *changes.serviceDate;
    return FileItem(std::move(f));
}

QString FileItem::kindForFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name with no full stop gives an empty extension and "other". The extension is lower-cased,
    // so "scan.PDF" is "pdf".
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("pdf");
    static const QStringList images {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("bmp")};
    if (images.contains(ext))
        return QStringLiteral("image");
    return QStringLiteral("other");
}

QString FileItem::batchPathFor(const QString &batchId)
{
    return kBatchScheme + batchId;
}

bool FileItem::isBatchPath(const QString &path)
{
    return path.startsWith(kBatchScheme);
}

QString FileItem::nameFromStoredPath(const QString &path)
{
    if (isBatchPath(path))
        return path.section(QLatin1Char('/'), -1);
    // When neither separator is found the cut is -1 and the whole path is returned;
    // "C:\docs\a.pdf" gives "a.pdf".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}
