/*
 * Lays out and paints one document card inside a grid cell through stateless static functions.
 * geometry() derives every rectangle from the cell, and both paint() and hitTest() go through it,
 * so clicks land where things are drawn. The antialiased chrome (shadow, card, border, preview
 * background) is rendered through a static pixmap cache keyed by size and look, then copied. The
 * preview content, texts, copy-link button and footer are drawn fresh on every call. toolTip()
 * maps a hit part to its text.
 */
#include "ui/documents/file_card.h"

#include "design_system/app_palette_tokens.h"
#include "ui/documents/file_item_texts.h"
#include "ui/documents/item_pixmap_cache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kHalfSpacing = 8;
constexpr qreal kRadius = 16;
constexpr qreal kPad = 14;

/// Shadow, card, border and the preview's background with its rounded top: the antialiased
/// shapes every card repeats, drawn once per look and size and then copied.
void drawChrome(QPainter &p, const QRectF &cell, const FileCard::Geometry &g, const ItemPaintState &state,
    const QColor &previewFill)
{
    // One cache shared by every card, so cards of the same size and look reuse a single picture.
    static ItemPixmapCache chromes(8 * 1024);
    const bool dark = state.dark;
    // The key must contain everything that changes the chrome: cell size, theme, hover, focus and
    // the preview fill as hex RGBA. A property left out of the key would reuse a picture drawn for
    // a different look.
    const QString key = QString::number(cell.width()) + QLatin1Char('x') + QString::number(cell.height())
        + (dark ? QStringLiteral("d") : QStringLiteral("l")) + (state.hovered ? QStringLiteral("h") : QString())
        + (state.focused ? QStringLiteral("f") : QString()) + QString::number(previewFill.rgba(), 16);
    const QPointF origin = cell.topLeft();
    chromes.paint(p, cell, key, [&](QPainter &q) {
        using namespace ItemPaintKit;
        q.setRenderHint(QPainter::Antialiasing);
        // Drawing relative to the cell's top-left makes the cached picture independent of where
        // the cell sits.
        q.translate(-origin);
        // Shadow, larger when lifted.
        const qreal lift = state.hovered ? 6 : 2;
        q.setPen(Qt::NoPen);
        q.setBrush(QColor(0, 0, 0, dark ? 70 : (state.hovered ? 34 : 16)));
        q.drawRoundedRect(g.card.translated(0, lift), kRadius, kRadius);
        q.setBrush(cardColour(dark));
        q.setPen(QPen(
            state.focused ? QColor::fromRgba(AppPalette::lightBlue) : borderColour(dark), state.focused ? 2.5 : 1));
        q.drawRoundedRect(g.card, kRadius, kRadius);
        // Preview area with the top corners rounded, inside the border.
        QPainterPath previewClip;
        // The card is inset by 1 on the top, left and right so the fill stays inside the border.
        // Intersecting with the preview rectangle keeps the rounded top corners and gives a square
        // bottom edge.
        previewClip.addRoundedRect(g.card.adjusted(1, 1, -1, 0), kRadius, kRadius);
        QPainterPath previewRect;
        previewRect.addRect(g.preview);
        q.setPen(Qt::NoPen);
        q.setBrush(previewFill);
        q.drawPath(previewClip.intersected(previewRect));
    });
}
} // namespace

FileCard::Geometry FileCard::geometry(const QRectF &cell, const FileItem &item, bool hovered)
{
    Geometry g;
    // Leaves 8 on each side, half the grid spacing; hovering lifts the card 2 pixels.
    g.card = cell.adjusted(kHalfSpacing, kHalfSpacing, -kHalfSpacing, -kHalfSpacing);
    if (hovered)
        g.card.translate(0, -2);
    const qreal h = g.card.height();
    // The card splits 55% preview, 30% text, 15% footer; a 240-high card gets 132, 72 and 36.
    g.preview = QRectF(g.card.left(), g.card.top(), g.card.width(), h * 0.55);
    const QRectF text(g.card.left() + kPad, g.preview.bottom(), g.card.width() - 2 * kPad, h * 0.30);
    const qreal line = QFontMetricsF(ItemPaintKit::nameFont()).height();
    g.name = QRectF(text.left(), text.top() + 10, text.width(), line);
    g.secondLine
        = QRectF(text.left(), g.name.bottom() + 4, text.width(), QFontMetricsF(ItemPaintKit::smallFont()).height() + 6);
    // Only non-batch items get a copy-link button. Otherwise copyLink stays a null rectangle,
    // which paint and hitTest test with isNull. The second line is shortened so its text stops
    // before the button.
    if (!item.isBatch() && item.type() != QLatin1String("batch")) {
        g.copyLink = QRectF(text.right() - 26, g.secondLine.center().y() - 13, 26, 26);
        g.secondLine.setRight(g.copyLink.left() - 4);
    }
    g.footer = QRectF(g.card.left() + kPad, g.card.bottom() - h * 0.15, g.card.width() - 2 * kPad, h * 0.15);
    g.remove = QRectF(g.footer.right() - 30, g.footer.center().y() - 15, 30, 30);
    return g;
}

FileCard::Part FileCard::hitTest(const QRectF &cell, const FileItem &item, const QPointF &pos)
{
    // Always tests against the resting, unlifted card, even while it is drawn lifted.
    const Geometry g = geometry(cell, item, false);
    if (!g.card.contains(pos))
        return Part::none;
    // The buttons are tested before the text lines so they win wherever their squares overlap
    // those lines.
    if (g.remove.contains(pos))
        return Part::remove;
    if (!g.copyLink.isNull() && g.copyLink.contains(pos))
        return Part::copyLink;
    if (g.name.contains(pos))
        return Part::name;
    // A batch's second line is a member count, not a path, so it counts as the body.
    if (g.secondLine.contains(pos) && !item.isBatch())
        return Part::path;
    return Part::body;
}

QString FileCard::toolTip(const FileItem &item, Part part)
{
    switch (part) {
    case Part::name:
        return FileItemTexts::title(item);
    case Part::path:
        // The full summary, then the full path on the next line, because the drawn line may be
        // elided.
        return FileItemTexts::summaryLine(item) + QLatin1Char('\n') + item.path();
    case Part::copyLink:
        return QStringLiteral("Copy link");
    case Part::remove:
        return QStringLiteral("Delete file");
    default:
        return {};
    }
}

void FileCard::paint(QPainter &p, const QRectF &cell, const FileItem &item, const ThumbnailLoader::Thumbnail &thumb,
    const ItemPaintState &state, Part hoveredPart)
{
    using namespace ItemPaintKit;
    const Geometry g = geometry(cell, item, state.hovered);
    const bool dark = state.dark;
    // Saved and restored so pen, font and render hints do not leak into the next card the delegate
    // paints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor previewFill = FileItemTexts::typeColour(item.type(), dark);
    drawChrome(p, cell, g, state, previewFill);

    const QColor accent = dark ? QColor(Qt::white) : QColor::fromRgba(AppPalette::navy);
    // Chosen in order: a spinner while loading, for any item type; a batch's cascade whenever
    // images exist; a single file's cover only when ready with an image; a batch's library icon
    // with its count; otherwise the type glyph.
    if (thumb.state == ThumbnailLoader::State::loading) {
        drawSpinner(p, g.preview.center(), 14, QColor::fromRgba(AppPalette::lightBlue));
    } else if (item.isBatch() && !thumb.images.isEmpty()) {
        drawCascade(p, g.preview.adjusted(14, 14, -14, -14), thumb.images, 14, 10);
        const int members = int(item.batchFileIds()->size());
        // The badge counts members beyond three, so 7 members read "+4 more".
        if (members >= 4) {
            const QString badge = QStringLiteral("+") + QString::number(members - 3) + QStringLiteral(" more");
            const QFont f = ItemPaintKit::chipFont();
            const qreal w = QFontMetricsF(f).horizontalAdvance(badge) + 16;
            // Anchored 10 from the preview's right edge and 32 above its bottom.
            const QRectF r(g.preview.right() - w - 10, g.preview.bottom() - 32, w, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 170));
            p.drawRoundedRect(r, 12, 12);
            p.setPen(Qt::white);
            p.setFont(f);
            p.drawText(r, Qt::AlignCenter, badge);
        }
    } else if (!item.isBatch() && thumb.state == ThumbnailLoader::State::ready && !thumb.images.isEmpty()) {
        // Inset by 1 on three sides like the chrome's fill, so the image does not cover the
        // border.
        drawCover(p, g.preview.adjusted(1, 1, -1, 0), thumb.images.first(), kRadius, true);
    } else if (item.isBatch()) {
        const QRectF icon(g.preview.center().x() - 28, g.preview.center().y() - 40, 56, 56);
        drawIcon(p, AppIcons::photoLibrary, icon, accent, 52);
        p.setPen(mutedColour(dark));
        p.setFont(ItemPaintKit::smallFont());
        p.drawText(QRectF(g.preview.left(), icon.bottom() + 4, g.preview.width(), 20), Qt::AlignCenter,
            FileItemTexts::fileCountText(int(item.batchFileIds()->size())));
    } else {
        const QColor iconColour = item.type() == QLatin1String("pdf") ? QColor(0xE5, 0x39, 0x35) : accent;
        drawIcon(p, FileItemTexts::typeGlyph(item.type(), FileItemTexts::Variant::card), g.preview, iconColour, 56);
    }

    // Text area.
    p.setPen(textColour(dark));
    drawTextLine(p, g.name, FileItemTexts::title(item), ItemPaintKit::nameFont());
    p.setPen(mutedColour(dark));
    drawTextLine(
        p, g.secondLine, FileItemTexts::summaryLine(item), ItemPaintKit::smallFont(), Qt::AlignLeft, Qt::ElideRight);
    // Drawn only when geometry left room for it, which is non-batch items only.
    if (!g.copyLink.isNull())
        drawIconButton(p, g.copyLink, AppIcons::link, accent, hoveredPart == Part::copyLink);

    // Footer: clock, import date, chips, delete.
    const QRectF clock(g.footer.left(), g.footer.center().y() - 8, 16, 16);
    drawIcon(p, AppIcons::schedule, clock, mutedColour(dark), 15);
    const QString when = FileItemTexts::importDate(item.uploadDate());
    const qreal whenWidth = textWidth(when, ItemPaintKit::smallFont());
    p.setPen(mutedColour(dark));
    drawTextLine(p, QRectF(clock.right() + 6, g.footer.top(), whenWidth + 2, g.footer.height()), when,
        ItemPaintKit::smallFont(), Qt::AlignLeft, Qt::ElideNone);
    // The chips start after the 16-pixel clock, a 6 gap, the date's width and a 10 gap.
    qreal x = clock.right() + 6 + whenWidth + 10;
    for (const FileItemTexts::Chip &chip : FileItemTexts::chips(item, FileItemTexts::Variant::card)) {
        // Chips that would come within 4 of the delete button are dropped, not wrapped. The first
        // one that does not fit ends the row. Each chip advances x by the width drawChip returns
        // plus 6.
        if (x + chipWidth(chip, ItemPaintKit::chipFont(), 22) > g.remove.left() - 4)
            break;
        x += drawChip(p, QPointF(x, g.footer.center().y() - 11), 22, chip, ItemPaintKit::chipFont()) + 6;
    }
    drawIconButton(
        p, g.remove, AppIcons::deleteOutline, QColor::fromRgba(AppPalette::errorRed), hoveredPart == Part::remove);
    p.restore();
}
