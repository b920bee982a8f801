/*
 * Paints the list's upload card by hand: a shadow, a card face tinted and outlined by how far
 * hover and drag have gone, an icon tile, the headline with its hint, and a right-aligned "Ready
 * to upload" with a tick. The headline follows the base button's dragging state.
 */
#include "ui/documents/list_upload_card.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/documents/item_paint_kit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

ListUploadCard::ListUploadCard(QWidget *parent) : UploadTargetButton(QStringLiteral("listUploadCard"), parent)
{
    setFixedHeight(kHeight);
}

QString ListUploadCard::headline() const
{
    return isDragging() ? QStringLiteral("Drop to upload") : QStringLiteral("Drop files here");
}

void ListUploadCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::isDark();
    const QColor navy = QColor::fromRgba(AppPalette::navy);
    const QColor blue = QColor::fromRgba(AppPalette::lightBlue);
    const QColor accent = dark ? QColor(Qt::white) : navy;
    // look() is split into two parts: its first unit is hover, and anything above 1 is drag. A
    // look of 1.5 gives hover 1 and drag 0.5.
    const double hover = std::min(1.0, look());
    const double drag = std::max(0.0, look() - 1.0);
    // The bottom inset of 4 leaves room for the shadow. The shadow below is shifted down by 1 plus
    // twice the stronger of hover and drag.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -4);
    p.setPen(Qt::NoPen);
    // In the dark theme the shadow alpha stays at 60. In the light theme it rises from 12 to 46 at
    // full hover with a drag of 1.
    p.setBrush(QColor(0, 0, 0, dark ? 60 : int(12 + 14 * hover + 20 * drag)));
    p.drawRoundedRect(card.translated(0, 1 + 2 * std::max(hover, drag)), 12, 12);
    p.setBrush(ItemPaintKit::cardColour(dark));
    p.drawRoundedRect(card, 12, 12);
    QColor tint = blue;
    tint.setAlphaF(0.05 * hover + 0.15 * drag);
    p.setBrush(tint);
    // Past half a drag the border turns navy (blue when dark). Any hover makes it blue, and
    // otherwise it uses the theme's border colour. Its width grows from 1 to 2.5 as drag reaches
    // 1. Keyboard focus replaces this pen.
    QPen pen(drag > 0.5 ? (dark ? blue : navy) : (hover > 0 ? blue : ItemPaintKit::borderColour(dark)), 1 + 1.5 * drag);
    if (hasFocus())
        pen = QPen(blue, 2.5);
    p.setPen(pen);
    p.drawRoundedRect(card, 12, 12);

    const QRectF tile(card.left() + 12, card.center().y() - 24, 48, 48);
    QColor tileFill = blue;
    tileFill.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(tileFill);
    p.drawRoundedRect(tile, 10, 10);
    AppIcons::paint(p, AppIcons::cloudUpload, tile, accent, 28);
    p.setPen(ItemPaintKit::textColour(dark));
    p.setFont(AppFonts::font(AppTypography::body, 14, 600));
    p.drawText(
        QRectF(tile.right() + 14, card.center().y() - 22, 300, 22), Qt::AlignLeft | Qt::AlignVCenter, headline());
    const QColor green = QColor::fromRgba(AppPalette::successGreen);
    AppIcons::paint(p, AppIcons::checkCircle, QRectF(tile.right() + 14, card.center().y() + 3, 14, 14), green, 13);
    p.setPen(ItemPaintKit::mutedColour(dark));
    const QFont small = AppFonts::font(AppTypography::label, 12, 500);
    p.setFont(small);
    p.drawText(QRectF(tile.right() + 32, card.center().y(), 300, 20), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("or use Upload File"));
    const QString ready = QStringLiteral("Ready to upload");
    // The text is measured so that it ends 16 pixels inside the card's right edge, with its tick
    // drawn 20 pixels to the left of it.
    const qreal w = QFontMetricsF(small).horizontalAdvance(ready);
    const QRectF readyRect(card.right() - 16 - w, card.center().y() - 10, w, 20);
    AppIcons::paint(p, AppIcons::checkCircle, QRectF(readyRect.left() - 20, readyRect.top() + 3, 14, 14), green, 13);
    p.drawText(readyRect, Qt::AlignLeft | Qt::AlignVCenter, ready);
}
