/*
 * Shared painting helpers for item cards: theme colours for text, muted text, card fill and
 * borders; cover-cropped pictures with rounded corners, cached per size; a spinner arc;
 * pill-shaped chips; a diagonal stack of pictures; and a round hover backdrop behind icon buttons.
 * Each helper that changes painter state saves and restores it, so callers can use them in any
 * order.
 */
#include "ui/widgets/item_paint_kit.h"

#include "design_system/app_palette_tokens.h"

#include <algorithm>
#include <cmath>
#include <QCache>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>

namespace ItemPaintKit {

QColor textColour(bool dark)
{
    return dark ? QColor(Qt::white) : QColor::fromRgba(AppPalette::darkGrey);
}

QColor mutedColour(bool dark)
{
    return dark ? QColor(255, 255, 255, 138) : QColor(0x7A, 0x74, 0x6C);
}

QColor cardColour(bool dark)
{
    return dark ? QColor::fromRgba(AppPalette::cardBlack) : QColor(Qt::white);
}

QColor borderColour(bool dark)
{
    return dark ? QColor(255, 255, 255, 24) : QColor(0x1F, 0x32, 0x4F, 28);
}

void drawCover(QPainter &p, const QRectF &rect, const QImage &image, qreal radius)
{
    if (image.isNull() || rect.isEmpty())
        return;
    // Scaling and rounding cost more than a frame can spare when many cards scroll by: each
    // bitmap is prepared once per drawn size and then only copied.
    static QCache<QString, QPixmap> prepared(48 * 1024);
    // Sizes are in device pixels, so the same card on a display with a different pixel ratio gets
    // its own cache entry.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize size = (rect.size() * dpr).toSize();
    // The key joins the image's cache key with the device size and the radius, so a change in any
    // of them prepares a new bitmap.
    const QString key = QString::number(image.cacheKey()) + QLatin1Char('_') + QString::number(size.width())
                        + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('r') + QString::number(radius);
    if (QPixmap *ready = prepared.object(key)) {
        p.drawPixmap(rect.topLeft(), *ready);
        return;
    }
    // Cover scaling uses the larger ratio and crops the centre. A 100x50 rect at ratio 2 is
    // 200x100; for a 400x400 image the scale is max(0.5, 0.25) = 0.5, showing 400x200 of the
    // source from y = 100.
    const qreal scale = std::max(qreal(size.width()) / image.width(), qreal(size.height()) / image.height());
    const QSizeF shown(size.width() / scale, size.height() / scale);
    const QRectF source((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    {
        QPainter q(&pixmap);
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        if (radius > 0) {
            QPainterPath clip;
            // The radius is given in logical pixels, so it is scaled to device pixels for the
            // bitmap.
            clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius * dpr, radius * dpr);
            q.setClipPath(clip);
        }
        q.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    }
    pixmap.setDevicePixelRatio(dpr);
    p.drawPixmap(rect.topLeft(), pixmap);
    // Cost is width*height*4 bytes in KiB, at least 1: 200x100 costs 78.
    prepared.insert(key, new QPixmap(pixmap), std::max(1, int(size.width() * size.height() * 4 / 1024)));
}

void drawSpinner(QPainter &p, const QPointF &centre, qreal radius, const QColor &colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Angles are in 1/16 degree: the arc starts at 12 o'clock and sweeps 270 degrees clockwise,
    // leaving a quarter gap.
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), 90 * 16, -270 * 16);
    p.restore();
}

qreal chipWidth(const FileItemTexts::Chip &chip, const QFont &font, qreal height)
{
    // Adding the height gives half a height of padding on each side, which matches the pill's end
    // radius of height/2.
    return QFontMetricsF(font).horizontalAdvance(chip.text) + height;
}

qreal drawChip(QPainter &p, const QPointF &topLeft, qreal height, const FileItemTexts::Chip &chip, const QFont &font)
{
    const qreal w = chipWidth(chip, font, height);
    const QRectF r(topLeft, QSizeF(w, height));
    QColor fill = QColor::fromRgba(chip.colour);
    fill.setAlphaF(0.16);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, height / 2, height / 2);
    p.setFont(font);
    p.setPen(QColor::fromRgba(chip.colour));
    p.drawText(r, Qt::AlignCenter, chip.text);
    p.restore();
    return w;
}

void drawCascade(QPainter &p, const QRectF &area, const QList<QImage> &images, qreal offset, qreal radius)
{
    const int n = int(images.size());
    if (n == 0)
        return;
    // Each picture is shrunk so the whole stack fits the area: with a 100x80 area, an offset of 6
    // and 3 pictures, each is 88x68 and the last ends exactly at the area's bottom-right corner.
    const QSizeF size(area.width() - offset * (n - 1), area.height() - offset * (n - 1));
    for (int i = 0; i < n; ++i) {
        const QRectF r(area.topLeft() + QPointF(offset * i, offset * i), size);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        p.setBrush(Qt::NoBrush);
        // Later pictures are painted over earlier ones, and each gets a white outline after its
        // picture is drawn.
        drawCover(p, r, images[i], radius);
        p.drawRoundedRect(r, radius, radius);
        p.restore();
    }
}

void drawIconButton(QPainter &p, const QRectF &rect, AppIcons::Glyph glyph, const QColor &colour, bool hovered)
{
    if (hovered) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = colour;
        ring.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        p.drawEllipse(rect);
        p.restore();
    }
    // The glyph is drawn at 70% of the rect's height, on top of the optional 12%-opacity circle.
    AppIcons::paint(p, glyph, rect, colour, int(rect.height() * 0.7));
}

} // namespace ItemPaintKit
