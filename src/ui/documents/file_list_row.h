#pragma once

#include "models/file_item.h"
#include "ui/documents/item_paint_kit.h"
#include "ui/documents/thumbnail_loader.h"

#include <QPointF>
#include <QRectF>

class QPainter;

/// A document's row in the file list, drawn by the list's delegate: a square thumbnail, name,
/// service and import dates (a batch: its member count), status chips, provider, amount and a
/// delete button; the path is the dates' tooltip.
class FileListRow {
public:
    static constexpr int kHeight = 76;
    static constexpr int kSpacing = 8;

    enum class Part { none, body, name, path, provider, remove };
    struct Geometry {
        QRectF row;
        QRectF thumbnail;
        QRectF name;
        QRectF dates;
        QRectF chips;
        QRectF provider;
        QRectF amount;
        QRectF remove;
    };

    static Geometry geometry(const QRectF &cell);
    static void paint(QPainter &p, const QRectF &cell, const FileItem &item, const ThumbnailLoader::Thumbnail &thumb,
        const ItemPaintState &state, Part hoveredPart = Part::none);
    static Part hitTest(const QRectF &cell, const QPointF &pos);
    static QString toolTip(const FileItem &item, Part part);
};
