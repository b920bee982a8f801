#pragma once

#include "design_system/app_icons.h"
#include "ui/documents/file_item_texts.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>

class QPainter;

/// How a card or row is drawn this time, and the small drawing pieces both share.
struct ItemPaintState {
    bool hovered = false;
    bool focused = false;
    bool pressed = false;
    bool dark = false;
    QDateTime now;
};

namespace ItemPaintKit {
/// The image scaled to cover the rectangle, cropped to it from the top (ThumbnailCrop), with rounded corners (only the
/// top two when topCornersOnly, for a picture at the head of a card).
void drawCover(QPainter &p, const QRectF &rect, const QImage &image, qreal radius, bool topCornersOnly = false);
/// An icon glyph centred in the rectangle, as AppIcons::paint draws it, copied from a picture
/// drawn once per glyph, colour and size.
void drawIcon(QPainter &p, AppIcons::Glyph glyph, const QRectF &rect, const QColor &colour, int size);
/// One line of text in the rectangle, elided to its width and centred vertically, aligned left,
/// right or centred; returns the width drawn. The laid-out line is kept for the next paint.
qreal drawTextLine(QPainter &p, const QRectF &rect, const QString &text, const QFont &font,
    Qt::Alignment horizontal = Qt::AlignLeft, Qt::TextElideMode elide = Qt::ElideRight);
/// The width of one line of text in the font (kept like the lines above).
qreal textWidth(const QString &text, const QFont &font);
/// A ring with a gap, the still picture of a spinner.
void drawSpinner(QPainter &p, const QPointF &centre, qreal radius, const QColor &colour);
/// A rounded pill with text; returns its width.
qreal drawChip(QPainter &p, const QPointF &topLeft, qreal height, const FileItemTexts::Chip &chip, const QFont &font);
qreal chipWidth(const FileItemTexts::Chip &chip, const QFont &font, qreal height);
/// The up to three bitmaps of a batch, each one offset down and right over the one before.
void drawCascade(QPainter &p, const QRectF &area, const QList<QImage> &images, qreal offset, qreal radius);
/// A round icon button's face (hover ring when hovered).
void drawIconButton(QPainter &p, const QRectF &rect, AppIcons::Glyph glyph, const QColor &colour, bool hovered);
/// The fonts of cards and rows: the file's name, its dates and path, its chips, its amount.
const QFont &nameFont();
const QFont &smallFont();
const QFont &chipFont();
const QFont &amountFont();
QColor textColour(bool dark);
QColor mutedColour(bool dark);
QColor cardColour(bool dark);
/// The text colour of a chip of this colour on a card of the theme: the colour itself, made
/// lighter or darker where it would not read on its own tint.
QRgb chipTextColour(QRgb chipColour, bool dark);
QColor borderColour(bool dark);
} // namespace ItemPaintKit
