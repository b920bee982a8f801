#pragma once

// Documents for OCR tests and benchmarks, generated on the fly: text painted into a PNG, and
// PDFs written page by page (an empty list of lines makes a blank page).

#include <QFont>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTransform>

namespace ocr_documents {

inline QFont documentFont(int pointSize)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(pointSize);
    return font;
}

/// A white image with the lines in large dark type, saved as PNG.
inline bool writeTextPng(const QString &path, const QStringList &lines)
{
    QImage image(1400, 120 + 90 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(52);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 100;
    for (const QString &line : lines) {
        painter.drawText(60, y, line);
        y += 90;
    }
    painter.end();
    return image.save(path, "PNG");
}

/// An A4 PDF with one page per entry, each line set in `pointSize` type.
inline bool writeTextPdf(const QString &path, const QList<QStringList> &pages, int pointSize = 16)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setFont(documentFont(pointSize));
    const int lineHeight = int(pointSize * 300 / 72 * 1.6);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        int y = 300;
        for (const QString &line : pages[i]) {
            painter.drawText(250, y, line);
            y += lineHeight;
        }
    }
    return painter.end();
}

/// An A4 PDF with one page per entry; each page is either born digital (its lines set as text)
/// or a scan (its lines painted into a 200 dpi image that fills the page, no text). A scan may
/// carry `hiddenText`, drawn in white over the image like another program's hidden OCR layer.
struct PdfPage {
    PdfPage(QStringList pageLines, bool isScanned = false, QStringList hidden = {})
        : lines(std::move(pageLines)), scanned(isScanned), hiddenText(std::move(hidden))
    {
    }
    QStringList lines;
    bool scanned = false;
    QStringList hiddenText;
};

inline bool writeMixedPdf(const QString &path, const QList<PdfPage> &pages, int pointSize = 16)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const int lineHeight = int(pointSize * 300 / 72 * 1.6);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const PdfPage &page = pages[i];
        if (page.scanned) {
            // The page at 200 dpi, as a scanner would deliver it.
            QImage scan(1654, 2339, QImage::Format_Grayscale8);
            scan.fill(Qt::white);
            QPainter ink(&scan);
            QFont font = documentFont(pointSize);
            font.setPixelSize(pointSize * 200 / 72);
            ink.setFont(font);
            ink.setPen(Qt::black);
            int y = 200;
            for (const QString &line : page.lines) {
                ink.drawText(167, y, line);
                y += lineHeight * 2 / 3;
            }
            ink.end();
            painter.drawImage(QRect(0, 0, writer.width(), writer.height()), scan);
            painter.setFont(documentFont(pointSize));
            painter.setPen(Qt::white);
            y = 300;
            for (const QString &line : page.hiddenText) {
                painter.drawText(250, y, line);
                y += lineHeight;
            }
            painter.setPen(Qt::black);
        } else {
            painter.setFont(documentFont(pointSize));
            int y = 300;
            for (const QString &line : page.lines) {
                painter.drawText(250, y, line);
                y += lineHeight;
            }
        }
    }
    return painter.end();
}

/// The lines of a realistic one-page itemised bill.
inline QStringList billLines()
{
    QStringList lines = {
        QStringLiteral("RIVERSIDE MEDICAL CENTER"),
        QStringLiteral("1200 Harbor Avenue, Springfield, IL 62704"),
        QStringLiteral("Patient: Jordan A. Smith        Account: 88231904"),
        QStringLiteral("Statement Date: 03/21/2024      Service Date: 03/07/2024"),
        QString(),
        QStringLiteral("CPT     Description                          Amount"),
    };
    const char *items[][3] = {
        {"99213", "Office visit, established patient", "$185.00"},
        {"80053", "Comprehensive metabolic panel", "$96.40"},
        {"85025", "Complete blood count with differential", "$54.25"},
        {"36415", "Routine venipuncture", "$22.00"},
        {"93000", "Electrocardiogram, complete", "$145.75"},
        {"71046", "Chest x-ray, two views", "$310.00"},
        {"J1100", "Dexamethasone sodium phosphate 1 mg", "$18.60"},
        {"96372", "Therapeutic injection, subcutaneous", "$64.00"},
    };
    for (const auto &item : items)
        lines << QString::fromLatin1(item[0]) + QStringLiteral("   ") + QString::fromLatin1(item[1])
                + QStringLiteral("   ") + QString::fromLatin1(item[2]);
    lines << QString() << QStringLiteral("Total Charges: $896.00") << QStringLiteral("Insurance Payments: $512.30")
          << QStringLiteral("Patient Balance Due: $383.70") << QString()
          << QStringLiteral("Please remit payment by 04/20/2024. Questions? Call (217) 555-0148.");
    return lines;
}

/// A letter-size page scanned at `dpi` (its resolution stated in the file), the lines in 11 pt
/// type, turned clockwise by `degrees`, saved as PNG.
inline bool writeScannedPagePng(const QString &path, const QStringList &lines, int dpi, int degrees = 0)
{
    QImage page(int(8.5 * dpi), 11 * dpi, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter ink(&page);
    QFont font = documentFont(11);
    font.setPixelSize(11 * dpi / 72);
    ink.setFont(font);
    ink.setPen(Qt::black);
    int y = dpi;
    for (const QString &line : lines) {
        ink.drawText(dpi, y, line);
        y += 11 * dpi / 72 * 2;
    }
    ink.end();
    if (degrees != 0)
        page = page.transformed(QTransform().rotate(degrees));
    const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    return page.save(path, "PNG");
}

/// A page of grey speckle with no writing on it, as a scanner gives for a sheet of noise.
inline bool writeNoisePng(const QString &path, QSize size, quint32 seed)
{
    QImage noise(size, QImage::Format_Grayscale8);
    quint32 state = seed;
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = noise.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u; // a fixed sequence: the same page every run
            row[x] = uchar(state >> 24);
        }
    }
    return noise.save(path, "PNG");
}

/// A thumbnail-sized picture of a few words, shrunk until the letters run together.
inline bool writeTinyGarbledPng(const QString &path)
{
    QImage words(600, 120, QImage::Format_Grayscale8);
    words.fill(Qt::white);
    QPainter ink(&words);
    QFont font = documentFont(10);
    font.setPixelSize(60);
    ink.setFont(font);
    ink.drawText(10, 80, QStringLiteral("Amount due $84.20"));
    ink.end();
    return words.scaled(60, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "PNG");
}

/// The lines of a short statement with a service date and an amount due.
inline QStringList statementLines()
{
    return {
        QStringLiteral("LAKESIDE FAMILY PRACTICE"),
        QStringLiteral("Statement date 09/01/2024"),
        QStringLiteral("Service date 08/05/2024"),
        QStringLiteral("Office visit 99213    $150.00"),
        QStringLiteral("X-ray knee 73560    $95.00"),
        QStringLiteral("Amount due    $245.00"),
    };
}

} // namespace ocr_documents
