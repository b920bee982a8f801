#pragma once

#include <QCache>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

/// Pictures drawn once and afterwards only copied: a bounded cache of pixmaps keyed by everything
/// that changes what they show. Antialiased shapes and shaped text cost more than a frame can
/// spare when a grid of cards scrolls by; copying a finished picture costs little.
class ItemPixmapCache {
public:
    explicit ItemPixmapCache(int maxKiB);

    /// Copies the picture for `key` to `rect`. On a miss `draw` first paints it into a transparent
    /// pixmap of the rectangle's size, in that pixmap's coordinates (origin at the top left), at
    /// the device's pixel ratio. The key must name the size; the ratio is added here.
    void paint(QPainter &p, const QRectF &rect, const QString &key, const std::function<void(QPainter &)> &draw);
    void clear() { m_cache.clear(); }
    int count() const { return int(m_cache.count()); }

private:
    QCache<QString, QPixmap> m_cache;
};
