/*
 * Works out the cover crop for thumbnails. It finds the scale at which the image covers the frame,
 * then the part of the image that fits at that scale, centred across and anchored to the top. It
 * then cuts that part out and scales it to the frame.
 */
#include "ui/documents/thumbnail_crop.h"

#include <algorithm>

namespace ThumbnailCrop {

QRectF sourceRect(const QSizeF &image, const QSizeF &frame)
{
    if (image.isEmpty() || frame.isEmpty())
        return {};
    // Take an image of 1000×2000 and a frame of 200×100. The scale is max(0.2, 0.05) = 0.2, the
    // shown part is 1000×500, and x is 0, so the top 500 rows are kept.
    const qreal scale = std::max(frame.width() / image.width(), frame.height() / image.height());
    const QSizeF shown(
        std::min(image.width(), frame.width() / scale), std::min(image.height(), frame.height() / scale));
    return {(image.width() - shown.width()) / 2, 0, shown.width(), shown.height()};
}

QImage cropped(const QImage &image, const QSize &frame)
{
    if (image.isNull() || frame.isEmpty())
        return {};
    // Rounding outwards and then intersecting with the image keeps the source within the image's
    // pixels.
    const QRect source = sourceRect(QSizeF(image.size()), QSizeF(frame)).toAlignedRect() & image.rect();
    return image.copy(source).scaled(frame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace ThumbnailCrop
