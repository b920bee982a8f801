/*
 * Writes test documents to disk: rendered pictures, PDFs drawn through QPdfWriter, and byte
 * streams assembled by hand, including broken PDFs and a PNG whose header claims a huge size.
 * writeRawPdf lays out the objects, a cross-reference table and a trailer; the encrypted, looping
 * and zero-size PDFs are built on it. writeTruncatedJpeg and writeHugePng end in writeBytes. Each
 * writer returns the path it was given whatever the outcome of the write, so a caller that needs
 * the file must check it.
 */
#pragma once

// Small documents written by the tests themselves: pictures of any size, PDFs from QPdfWriter and
// hand-written broken PDFs.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

#include <vector>

namespace PreviewFixtures {

/// A picture with a diagonal band and a label, so that scaling and orientation are visible.
inline QImage picture(int width, int height, QColor colour = QColor(0x6B, 0xA7, 0xF2))
{
    // RGB32 carries no alpha, so the fill colour is fully opaque.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    // The pen width follows the width with a floor of 2 px: 800 wide gives 20 px.
    p.setPen(QPen(Qt::white, std::max(2, width / 40)));
    // A corner-to-corner line moves visibly under any flip or rotation.
    p.drawLine(0, 0, width, height);
    // The font size follows the height with a floor of 8: 600 high gives 50.
    p.setFont(QFont(QStringLiteral("Sans"), std::max(8, height / 12)));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("%1 x %2").arg(width).arg(height));
    return image;
}

inline QString writeImage(
    const QString &path, int width, int height, const char *format = "PNG", QColor colour = QColor(0x6B, 0xA7, 0xF2))
{
    picture(width, height, colour).save(path, format, 90);
    return path;
}

inline QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly truncates an existing file; the QFile destructor closes it.
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

/// A PDF with one page per entry (true = landscape), each showing its number.
inline QString writePdf(const QString &path, const std::vector<bool> &landscape)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page's orientation has to be set before the painter begins. An empty list still
    // opens a portrait page but draws nothing on it.
    writer.setPageOrientation(landscape.empty() || !landscape[0] ? QPageLayout::Portrait : QPageLayout::Landscape);
    QPainter p(&writer);
    for (size_t i = 0; i < landscape.size(); ++i) {
        if (i > 0) {
            // Later pages get their orientation before newPage, so the new page takes it.
            writer.setPageOrientation(landscape[i] ? QPageLayout::Landscape : QPageLayout::Portrait);
            writer.newPage();
        }
        // At 72 dpi with zero margins, pixels equal points: Letter comes out 612 × 792 in portrait
        // and 792 × 612 in landscape.
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        p.fillRect(QRect(0, 0, page.width(), 60), QColor(0x1F, 0x32, 0x4F));
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("Sans"), 28));
        p.drawText(QRect(0, 80, page.width(), page.height() - 80), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("City Clinic\nStatement page %1\nAmount due $120.00").arg(i + 1));
    }
    p.end();
    return path;
}

inline QString writePdfPages(const QString &path, int pages)
{
    // Zero pages gives an empty list, so writePdf's empty case applies.
    return writePdf(path, std::vector<bool>(static_cast<size_t>(pages), false));
}

/// A PDF made of the given object bodies (object i + 1 is objects[i]; object 1 is the catalogue),
/// with a correct cross-reference table.
inline QString writeRawPdf(const QString &path, const QStringList &objects, const QString &trailerExtra = {})
{
    // The header alone is 9 bytes, so object 1 always starts at offset 9.
    QByteArray out = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Records each object's byte offset from the start of the file before appending it; the
        // cross-reference table lists these offsets.
        offsets.push_back(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i].toLatin1() + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The table starts at object 0 with objects.size() + 1 entries; entry 0 is the free-list head.
    // Each entry is 20 bytes, for example "0000000009 00000 n " plus newline for object 1.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // /Size counts object 0 too, and /Root always points at object 1, so objects[0] must be the
    // catalogue. trailerExtra goes inside the same dictionary.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailerExtra.toLatin1()
        + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return writeBytes(path, out);
}

inline QString writeEncryptedPdf(const QString &path)
{
    // 64 hex digits make 32 bytes each for /O and /U.
    const QString o = QStringLiteral("<") + QString(64, QLatin1Char('A')) + QStringLiteral(">");
    const QString u = QStringLiteral("<") + QString(64, QLatin1Char('B')) + QStringLiteral(">");
    // Object 4 is the encryption dictionary; the trailer points at it through /Encrypt together
    // with an /ID pair.
    return writeRawPdf(path,
        {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
            QStringLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
            QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"),
            QStringLiteral("<< /Filter /Standard /V 1 /R 2 /O %1 /U %2 /P -4 >>").arg(o, u)},
        QStringLiteral("/Encrypt 4 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
                       "<0123456789ABCDEF0123456789ABCDEF>]"));
}

inline QString writeLoopingPdf(const QString &path)
{
    // Object 2 lists itself among its own kids, and object 3 lists object 2 again, so walking the
    // page tree returns to where it began. /Count claims 2 pages.
    return writeRawPdf(path,
        {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
            QStringLiteral("<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>"),
            QStringLiteral("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>")});
}

inline QString writeZeroSizePdf(const QString &path)
{
    // A media box of all zeros declares a page with no width and no height.
    return writeRawPdf(path,
        {QStringLiteral("<< /Type /Catalog /Pages 2 0 R >>"),
            QStringLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
            QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] >>")});
}

/// A JPEG cut off after a third of its bytes.
inline QString writeTruncatedJpeg(const QString &path)
{
    // The buffer sits in its own scope so that it is closed and destroyed before bytes is cut.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture(800, 600).save(&buffer, "JPEG", 90);
    }
    // Keeps the first third by integer division, so the cut falls mid-stream and the end marker is
    // lost.
    return writeBytes(path, bytes.left(bytes.size() / 3));
}

/// A 1-bit grey PNG of the given size written with zlib (stays small on disk however large it
/// claims to be).
inline QString writeHugePng(const QString &path, int width, int height)
{
    // A chunk is laid out as a 4-byte big-endian length of data alone, then type and data, then a
    // CRC over type and data.
    auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out;
        auto be32 = [&out](quint32 v) {
            out += char(v >> 24);
            out += char(v >> 16);
            out += char(v >> 8);
            out += char(v);
        };
        be32(static_cast<quint32>(data.size()));
        QByteArray body = type + data;
        out += body;
        // CRC-32 of type and data.
        quint32 crc = 0xFFFFFFFFu;
        for (char c : body) {
            crc ^= static_cast<quint8>(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        be32(crc ^ 0xFFFFFFFFu);
        return out;
    };
    QByteArray ihdr;
    // Width and height as 4-byte big-endian values each, as IHDR requires.
    for (quint32 v : {static_cast<quint32>(width), static_cast<quint32>(height)})
        for (int shift : {24, 16, 8, 0})
            ihdr += char(v >> shift);
    ihdr += char(1); // bit depth
    ihdr += char(0); // grey
    // The compression, filter and interlace methods are all 0.
    ihdr += char(0);
    ihdr += char(0);
    ihdr += char(0);
    // Each row holds one filter-type byte of 0 plus ceil(width / 8) bytes: a width of 10000 gives
    // 1 + 1250 = 1251.
    const qsizetype rowBytes = 1 + (width + 7) / 8;
    // The whole zero image is held in memory before compression: 20000 × 20000 would take 2501 ×
    // 20000 = 50,020,000 bytes.
    QByteArray raw(rowBytes * height, '\0');
    // qCompress prefixes a 4-byte length; dropping it leaves the zlib stream that IDAT expects.
    QByteArray compressed = qCompress(raw, 9).mid(4); // zlib stream without Qt's length prefix
    // Frees the uncompressed rows before the file is assembled.
    raw.clear();
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", ihdr);
    png += chunk("IDAT", compressed);
    png += chunk("IEND", {});
    return writeBytes(path, png);
}

} // namespace PreviewFixtures
