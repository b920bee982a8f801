#pragma once

#include "models/file_item.h"
#include "ui/documents/item_paint_kit.h"
#include "ui/documents/thumbnail_loader.h"

#include <QPointF>
#include <QRectF>

class QPainter;

/// A document's card in the file grid, drawn by the grid's delegate: preview (thumbnail, batch
/// cascade or type icon), provider (else name), a line of amount, service
/// date and file name with a copy-link button, import date, status chips and a
/// delete button. Only cards on screen are ever drawn.
class FileCard {
public:
    enum class Part { none, body, name, path, copyLink, remove };
    struct Geometry {
        QRectF card;
        QRectF preview;
        QRectF name;
        QRectF secondLine;
        QRectF copyLink;
        QRectF footer;
        QRectF remove;
    };

    /// The card inside its grid cell (half the grid spacing around it), lifted when hovered.
    static Geometry geometry(const QRectF &cell, const FileItem &item, bool hovered);
    static void paint(QPainter &p, const QRectF &cell, const FileItem &item, const ThumbnailLoader::Thumbnail &thumb,
        const ItemPaintState &state, Part hoveredPart = Part::none);
    static Part hitTest(const QRectF &cell, const FileItem &item, const QPointF &pos);
    /// The tooltip of a part: the full name, the full path, "Copy link", "Delete file".
    static QString toolTip(const FileItem &item, Part part);
};
