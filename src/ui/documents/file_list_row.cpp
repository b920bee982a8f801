/*
 * Lays out, hit-tests, labels and paints one document row of the file list, working from the cell
 * rectangle alone. geometry() supplies every part's rectangle, so paint(), hitTest() and toolTip()
 * agree on where the name, dates, provider and delete button are.
 */
#include "ui/documents/file_list_row.h"

#include "design_system/app_palette_tokens.h"
#include "ui/documents/file_item_texts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

// The row is kHeight tall at the top of the cell, and the rest of the cell is spacing. For a cell
// 800 wide, relative to its left edge: thumbnail at 10 to 66, name column 208 wide (26 percent,
// kept between 150 and 320) from 80, chips 300 to 450, delete button 756 to 788, amount 634 to
// 744, and provider 458 to 622, which is 164 wide.
FileListRow::Geometry FileListRow::geometry(const QRectF &cell)
{
    Geometry g;
    g.row = QRectF(cell.left(), cell.top(), cell.width(), kHeight);
    const qreal cy = g.row.center().y();
    g.thumbnail = QRectF(g.row.left() + 10, cy - 28, 56, 56);
    qreal x = g.thumbnail.right() + 14;
    const qreal right = g.row.right() - 12;
    g.remove = QRectF(right - 32, cy - 16, 32, 32);
    // Fixed cells first; the amount sits right before the delete button and the provider takes
    // what is left, so neither runs into the other at any width.
    const qreal nameWidth = std::clamp(g.row.width() * 0.26, 150.0, 320.0);
    g.name = QRectF(x, cy - 20, nameWidth, 20);
    g.dates = QRectF(x, cy + 2, nameWidth, 18);
    x += nameWidth + 12;
    // Room for two chips: an EOB's kind and its state.
    g.chips = QRectF(x, cy - 11, 150, 22);
    x += 150 + 8;
    g.amount = QRectF(g.remove.left() - 12 - 110, cy - 10, 110, 20);
    // At narrow widths the provider shrinks to zero width rather than going negative.
    g.provider = QRectF(x, cy - 10, std::max(0.0, g.amount.left() - 12 - x), 20);
    return g;
}

// The delete button is tested first. The dates line reports as Part::path, since its tooltip holds
// the path. Chips, amount and thumbnail count as body, and the spacing below the row counts as
// none.
FileListRow::Part FileListRow::hitTest(const QRectF &cell, const QPointF &pos)
{
    const Geometry g = geometry(cell);
    if (!g.row.contains(pos))
        return Part::none;
    if (g.remove.contains(pos))
        return Part::remove;
    if (g.name.contains(pos))
        return Part::name;
    if (g.dates.contains(pos))
        return Part::path;
    if (g.provider.contains(pos))
        return Part::provider;
    return Part::body;
}

// Parts with nothing to explain return an empty string, which the delegate takes as a signal to
// hide the tooltip.
QString FileListRow::toolTip(const FileItem &item, Part part)
{
    switch (part) {
    case Part::name:
        return FileItemTexts::displayName(item);
    case Part::path:
        return item.isBatch() ? FileItemTexts::memberCountText(item) : item.path();
    case Part::provider:
        return FileItemTexts::title(item);
    case Part::remove:
        return QStringLiteral("Delete file");
    default:
        return {};
    }
}

void FileListRow::paint(QPainter &p, const QRectF &cell, const FileItem &item, const ThumbnailLoader::Thumbnail &thumb,
    const ItemPaintState &state, Part hoveredPart)
{
    using namespace ItemPaintKit;
    const Geometry g = geometry(cell);
    const bool dark = state.dark;
    // Saved and restored so that pens, brushes and fonts do not leak into the next row painted.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = cardColour(dark);
    if (state.hovered)
        fill = dark ? QColor(0x38, 0x38, 0x38) : QColor(0xF1, 0xF6, 0xFD);
    p.setBrush(fill);
    p.setPen(
        QPen(state.focused ? QColor::fromRgba(AppPalette::lightBlue) : borderColour(dark), state.focused ? 2.5 : 1));
    // Inset by half a pixel so that a 1-pixel border falls on whole pixels.
    p.drawRoundedRect(g.row.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const QColor accent = dark ? QColor(Qt::white) : QColor::fromRgba(AppPalette::navy);
    p.setPen(Qt::NoPen);
    p.setBrush(FileItemTexts::typeColour(item.type(), dark));
    p.drawRoundedRect(g.thumbnail, 8, 8);
    // The thumbnail is chosen in this order: a spinner while loading, a cascade for a batch with
    // images, the cover for a single ready image, and otherwise the type glyph (red for a PDF).
    if (thumb.state == ThumbnailLoader::State::loading) {
        drawSpinner(p, g.thumbnail.center(), 10, QColor::fromRgba(AppPalette::lightBlue));
    } else if (item.isBatch() && !thumb.images.isEmpty()) {
        drawCascade(p, g.thumbnail.adjusted(2, 2, -2, -2), thumb.images, 6, 5);
        const int members = int(item.batchFileIds()->size());
        // The badge counts members beyond three, so 5 members show +2.
        if (members >= 4) {
            const QString badge = QStringLiteral("+") + QString::number(members - 3);
            const QRectF r(g.thumbnail.right() - 24, g.thumbnail.bottom() - 16, 24, 16);
            p.setBrush(QColor(0, 0, 0, 170));
            p.drawRoundedRect(r, 8, 8);
            p.setPen(Qt::white);
            p.setFont(ItemPaintKit::chipFont());
            p.drawText(r, Qt::AlignCenter, badge);
        }
    } else if (!item.isBatch() && thumb.state == ThumbnailLoader::State::ready && !thumb.images.isEmpty()) {
        drawCover(p, g.thumbnail, thumb.images.first(), 8);
    } else {
        drawIcon(p, FileItemTexts::typeGlyph(item.type(), FileItemTexts::Variant::row), g.thumbnail,
            item.type() == QLatin1String("pdf") ? QColor(0xE5, 0x39, 0x35) : accent, 30);
    }

    p.setPen(textColour(dark));
    drawTextLine(p, g.name, FileItemTexts::displayName(item), ItemPaintKit::nameFont());
    p.setPen(mutedColour(dark));
    QString dates = item.isBatch() ? FileItemTexts::memberCountText(item)
                                   : QStringLiteral("Service ") + FileItemTexts::serviceDate(item.serviceDate());
    dates += QStringLiteral("  ·  Added ") + FileItemTexts::importDate(item.uploadDate());
    drawTextLine(p, g.dates, dates, ItemPaintKit::smallFont());

    qreal x = g.chips.left();
    for (const FileItemTexts::Chip &chip : FileItemTexts::chips(item, FileItemTexts::Variant::row)) {
        // Chips are drawn left to right until one would end more than 8 pixels past the chips
        // area; later chips are dropped, not squeezed.
        if (x + chipWidth(chip, ItemPaintKit::chipFont(), 22) > g.chips.right() + 8)
            break;
        x += drawChip(p, QPointF(x, g.chips.top()), 22, chip, ItemPaintKit::chipFont()) + 6;
    }
    // The provider is skipped when its space is 20 pixels or less.
    if (item.parsed() && item.parsed()->provider() && g.provider.width() > 20) {
        p.setPen(textColour(dark));
        drawTextLine(p, g.provider, *item.parsed()->provider(), ItemPaintKit::smallFont());
    }
    if (item.parsed() && item.parsed()->amountCents()) {
        p.setPen(textColour(dark));
        // The amount is right-aligned against the delete button and never elided.
        drawTextLine(p, g.amount, FileItemTexts::dollars(*item.parsed()->amountCents()), ItemPaintKit::amountFont(),
            Qt::AlignRight, Qt::ElideNone);
    }
    drawIconButton(
        p, g.remove, AppIcons::deleteOutline, QColor::fromRgba(AppPalette::errorRed), hoveredPart == Part::remove);
    p.restore();
}
