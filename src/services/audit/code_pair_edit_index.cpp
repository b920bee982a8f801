/*
 * Caches a parsed code-pair edit table as one binary file beside its source: a fixed header, the
 * edits as raw memory, then the rationale texts as UTF-8 strings each ending in a zero byte. save
 * writes through QSaveFile; load checks magic, version, header size, the source's size and
 * modification time, the exact file length and a CRC-32 over edits and texts before building the
 * table, and returns none on any mismatch. Header and edits are copied as raw structs, so the file
 * holds the host's byte order and layout.
 */
#include "services/audit/code_pair_edit_index.h"

#include "base/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <cstring>

namespace {

const QString kIndexFolder = QStringLiteral(".index");

// The field sizes sum to 56 with no padding, checked below, which fixes the header's layout.
struct Header {
    char magic[8];
    quint32 version;
    quint32 headerBytes;
    quint64 sourceSize;
    qint64 sourceModifiedMs;
    quint64 editCount;
    quint64 rationaleBytes;
    quint32 checksum;
    quint32 reserved;
};
static_assert(sizeof(Header) == 56);

// Continues from `running`, so two calls chain into one checksum over edits then texts.
quint32 crc(quint32 running, const void *data, std::size_t size)
{
    const auto *p = static_cast<const Bytef *>(data);
    // crc32_z takes a size_t; chunked anyway so that no length is narrowed.
    while (size > 0) {
        const std::size_t n = std::min<std::size_t>(size, 1U << 30);
        running = quint32(crc32_z(running, p, n));
        p += n;
        size -= n;
    }
    return running;
}

} // namespace

QString CodePairEditIndex::indexPath(const QString &sourcePath)
{
    const QFileInfo info(sourcePath);
    // Example: "rules/edits.txt" maps to "rules/.index/edits.txt.pairs".
    return info.dir().filePath(kIndexFolder + QLatin1Char('/') + info.fileName() + QStringLiteral(".pairs"));
}

std::optional<CodePairEditTable> CodePairEditIndex::load(const QString &sourcePath)
{
    const QFileInfo source(sourcePath);
    QFile file(indexPath(sourcePath));
    if (!source.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Header h;
    if (file.read(reinterpret_cast<char *>(&h), sizeof h) != qint64(sizeof h))
        return std::nullopt;
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kVersion || h.headerBytes != sizeof h)
        return std::nullopt;
    // A source edited or replaced since saving changes size or time and forces a fresh parse.
    if (h.sourceSize != quint64(source.size()) || h.sourceModifiedMs != source.lastModified().toMSecsSinceEpoch())
        return std::nullopt;
    // The lengths must add up to the file exactly before anything is allocated from them.
    const quint64 fileSize = quint64(file.size());
    // The first two bounds keep the product and sum below from overflowing, so a damaged count
    // cannot pass the length test and cause a huge allocation.
    if (h.editCount > fileSize / sizeof(CodePairEdit) || h.rationaleBytes > fileSize
        || sizeof h + h.editCount * sizeof(CodePairEdit) + h.rationaleBytes != fileSize)
        return std::nullopt;
    std::vector<CodePairEdit> edits(h.editCount);
    const qint64 editBytes = qint64(h.editCount * sizeof(CodePairEdit));
    if (file.read(reinterpret_cast<char *>(edits.data()), editBytes) != editBytes)
        return std::nullopt;
    const QByteArray names = file.read(qint64(h.rationaleBytes));
    if (names.size() != qint64(h.rationaleBytes))
        return std::nullopt;
    const quint32 sum = crc(crc(0, edits.data(), std::size_t(editBytes)), names.constData(), std::size_t(names.size()));
    if (sum != h.checksum)
        return std::nullopt;
    QStringList rationales;
    if (!names.isEmpty())
        for (const QByteArray &name : names.chopped(1).split('\0'))
            rationales.append(QString::fromUtf8(name));
    return CodePairEditTable(std::move(edits), std::move(rationales), source.fileName());
}

void CodePairEditIndex::save(const QString &sourcePath, const CodePairEditTable &table)
{
    const QFileInfo source(sourcePath);
    const QString path = indexPath(sourcePath);
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw AppException(QStringLiteral("Cannot create the folder ") + QFileInfo(path).path());
    QByteArray names;
    for (const QString &r : table.rationales())
        names += r.toUtf8() + '\0';
    const auto &edits = table.edits();
    // Value-initialised so the reserved field starts at zero.
    Header h {};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.headerBytes = sizeof h;
    h.sourceSize = quint64(source.size());
    h.sourceModifiedMs = source.lastModified().toMSecsSinceEpoch();
    h.editCount = edits.size();
    h.rationaleBytes = quint64(names.size());
    h.checksum
        = crc(crc(0, edits.data(), edits.size() * sizeof(CodePairEdit)), names.constData(), std::size_t(names.size()));
    // QSaveFile writes a temporary file and replaces the index only on commit, so a failed save
    // leaves any old index in place; a failed write makes commit fail.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
    file.write(reinterpret_cast<const char *>(&h), sizeof h);
    file.write(reinterpret_cast<const char *>(edits.data()), qint64(edits.size() * sizeof(CodePairEdit)));
    file.write(names);
    if (!file.commit())
        throw AppException(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
}

void CodePairEditIndex::remove(const QString &sourcePath)
{
    // A failure, as when there is no index, is ignored.
    QFile::remove(indexPath(sourcePath));
}
