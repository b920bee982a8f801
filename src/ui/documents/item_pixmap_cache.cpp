/*
 * Paints a picture through the caller's drawing function once, then copies it from a QCache keyed
 * by the caller's key plus the device pixel ratio. Each pixmap is charged its size in KiB against
 * the limit given at construction, and the cache drops pixmaps once the total passes that limit.
 */
#include "ui/documents/item_pixmap_cache.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

ItemPixmapCache::ItemPixmapCache(int maxKiB)
{
    // A limit below 1 becomes 1, so the cache never has a capacity of zero.
    m_cache.setMaxCost(std::max(1, maxKiB));
}

void ItemPixmapCache::paint(
    QPainter &p, const QRectF &rect, const QString &key, const std::function<void(QPainter &)> &draw)
{
    if (rect.isEmpty())
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QString fullKey = key + QStringLiteral("@x") + QString::number(dpr);
    // Whole device pixels at the integral position: a copy that lands between pixels is resampled.
    const QPointF at(std::round(rect.left()), std::round(rect.top()));
    if (const QPixmap *ready = m_cache.object(fullKey)) {
        p.drawPixmap(at, *ready);
        return;
    }
    const QSize pixels(int(std::ceil(rect.width() * dpr)), int(std::ceil(rect.height() * dpr)));
    auto *pixmap = new QPixmap(pixels);
    pixmap->setDevicePixelRatio(dpr);
    pixmap->fill(Qt::transparent);
    {
        QPainter q(pixmap);
        draw(q);
    }
    // The pixmap is copied before it is inserted, because QCache deletes an object at once when
    // its cost exceeds the whole limit.
    p.drawPixmap(at, *pixmap);
    // The cost is four bytes per device pixel, in KiB, and at least 1. For example, 400×200 pixels
    // is 320000 bytes, which costs 312.
    const int cost = std::max(1, int(qint64(pixels.width()) * pixels.height() * 4 / 1024));
    m_cache.insert(fullKey, pixmap, cost);
}
