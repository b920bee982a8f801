/*
 * Chooses an enlargement from the stated resolution only for page-shaped pictures, otherwise from
 * the measured height of the words; prepared() then turns the picture grey, enlarges it and
 * rotates it in that order, and writePgm stores the result.
 */
#include "services/ocr/scan_preparation.h"

#include <QFile>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

bool ScanPreparation::mightBeSmallPage(QSize pixels)
{
    // An empty size has a zero side, which the division below cannot take.
    if (pixels.isEmpty())
        return false;
    const double longSide = std::max(pixels.width(), pixels.height());
    // Example: 1700 × 2200 pixels gives a shape of 1.29 and a long side under 250 × 11.7 = 2925,
    // so it may be a small page; 2550 × 3300 is too long.
    const double shape = longSide / std::min(pixels.width(), pixels.height());
    // Letter is 1.29, A4 1.41, legal 1.65; A4's long side is 11.7 in.
    return shape > 1.2 && shape < 1.7 && longSide < kEnoughDpi * 11.7;
}

double ScanPreparation::scaleFor(QSize pixels, double statedDpi)
{
    // A stated resolution below 100 is not trusted, and at 250 or above no enlargement is needed.
    if (!mightBeSmallPage(pixels) || statedDpi < 100 || statedDpi >= kEnoughDpi)
        return 1;
    const double longInches = std::max(pixels.width(), pixels.height()) / statedDpi;
    const double shortInches = std::min(pixels.width(), pixels.height()) / statedDpi;
    // Example: 1275 × 1650 pixels at 150 dpi is 8.5 × 11 in, inside both ranges, giving min(3, 300
    // / 150) = 2.
    if (longInches < 10.5 || longInches > 14.5 || shortInches < 7.8 || shortInches > 8.8)
        return 1;
    return std::min(kMaxScale, kTargetDpi / statedDpi);
}

double ScanPreparation::scaleForWordHeight(int medianHeight)
{
    // Zero means no words were measured. A median of 12 gives 2.5; 8 would give 3.75, capped at 3.
    if (medianHeight <= 0 || medianHeight >= kEnoughWordHeight)
        return 1;
    // Words of 300 dpi type in ordinary sizes stand about 30 pixels high.
    return std::min(kMaxScale, 30.0 / medianHeight);
}

QImage ScanPreparation::prepared(const QImage &picture, double scale, int degrees)
{
    QImage grey;
    if (picture.hasAlphaChannel()) {
        // Transparent paper is white paper, not black.
        grey = QImage(picture.size(), QImage::Format_Grayscale8);
        grey.fill(Qt::white);
        // The painter lives only inside this block, so its painting has ended before grey is
        // scaled or turned below.
        QPainter painter(&grey);
        painter.drawImage(0, 0, picture);
    } else {
        grey = picture.convertToFormat(QImage::Format_Grayscale8);
    }
    // Factors up to 1.01 count as none, sparing a resample for a change of rounding size.
    if (scale > 1.01)
        grey = grey.scaled(QSize(int(std::lround(grey.width() * scale)), int(std::lround(grey.height() * scale))),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Rotation follows the enlargement; 0 and every multiple of 360 skip it.
    if (degrees % 360 != 0)
        grey = grey.transformed(QTransform().rotate(degrees));
    return grey;
}

bool ScanPreparation::writePgm(const QImage &grey, const QString &path)
{
    QFile file(path);
    // NewOnly makes the open fail when the path already exists, instead of overwriting it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // A 100 × 50 picture gets the header "P5\n100 50\n255\n": width, height and the largest grey
    // level.
    const QByteArray header
        = "P5\n" + QByteArray::number(grey.width()) + ' ' + QByteArray::number(grey.height()) + "\n255\n";
    if (file.write(header) != header.size())
        return false;
    for (int y = 0; y < grey.height(); ++y) {
        // Each row is written as exactly width bytes, since a QImage scan line may be padded to a
        // multiple of four bytes.
        if (file.write(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width()) != grey.width())
            return false;
    }
    // Reports whether the buffered bytes reached the file; QFile closes it when it goes out of
    // scope.
    return file.flush();
}
