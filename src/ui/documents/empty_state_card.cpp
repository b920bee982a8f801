/*
 * Paints the upload tile entirely in its own paintEvent. UploadTargetButton's look() drives every
 * effect: values up to 1 are the hover amount and anything above 1 is the drag amount. Layers go
 * bottom to top: shadow, card fill, tinted border, an upper band with the cloud icon and two
 * lines, a lower band with a "Ready to upload" row, and while dragging a veil that covers all of
 * them. Colours switch on AppTheme's dark flag.
 */
#include "ui/documents/empty_state_card.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/documents/item_paint_kit.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

EmptyStateCard::EmptyStateCard(QWidget *parent) : UploadTargetButton(QStringLiteral("emptyStateCard"), parent)
{
}

void EmptyStateCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::isDark();
    const QColor navy = QColor::fromRgba(AppPalette::navy);
    const QColor blue = QColor::fromRgba(AppPalette::lightBlue);
    const QColor accent = dark ? QColor(Qt::white) : navy;
    // Splits look() in two: 0.5 gives hover 0.5 and drag 0, while 1.6 gives hover 1 (saturated)
    // and drag 0.6.
    const double hover = std::min(1.0, look());
    const double drag = std::max(0.0, look() - 1.0);
    // Grown slightly while hovered; 8 around it is the grid's spacing.
    const qreal grow = 3 * hover;
    // At full hover the inset drops from 8 to 5 on each side, so the card grows by 3 in every
    // direction.
    const QRectF card = QRectF(rect()).adjusted(8 - grow, 8 - grow, -8 + grow, -8 + grow);

    QColor fill = ItemPaintKit::cardColour(dark);
    QColor tint = blue;
    // The tint's alpha is 0.06 at full hover with no drag and rises to 0.20 once drag reaches 1.
    tint.setAlphaF(0.06 * hover + 0.14 * drag);
    QColor border = ItemPaintKit::borderColour(dark);
    // The border becomes the strong colour only past the drag midpoint; plain hover or a light
    // drag gives the light blue.
    if (hover > 0 || drag > 0)
        border = drag > 0.5 ? (dark ? blue : navy) : blue;
    p.setPen(Qt::NoPen);
    // The light-theme shadow darkens with both hover and drag, for example 16 at rest and 36 at
    // full hover. The dark theme keeps 70.
    p.setBrush(QColor(0, 0, 0, dark ? 70 : int(16 + 20 * hover + 20 * drag)));
    p.drawRoundedRect(card.translated(0, 2 + 4 * std::max(hover, drag)), 16, 16);
    p.setBrush(fill);
    p.drawRoundedRect(card, 16, 16);
    p.setBrush(tint);
    // The pen widens from 1.5 to 3 with the drag and stays dashed until the drag passes one half.
    QPen pen(border, 1.5 + 1.5 * drag);
    pen.setStyle(drag > 0.5 ? Qt::SolidLine : Qt::DashLine);
    // Keyboard focus replaces the border entirely with a solid 3-wide blue, whatever the hover or
    // drag state.
    if (hasFocus()) {
        pen = QPen(blue, 3);
    }
    p.setPen(pen);
    // This single rectangle fills with the tint over the card fill and strokes the border.
    p.drawRoundedRect(card, 16, 16);

    // Two bands, 80 : 20.
    const QRectF upper(card.left(), card.top(), card.width(), card.height() * 0.8);
    const QRectF lower(card.left(), upper.bottom(), card.width(), card.height() * 0.2);
    // The 72-pixel icon sits 64 above the band's centre, so its bottom is 8 above the centre. The
    // two lines hang below it at offsets 6 and 32.
    const QRectF icon(upper.center().x() - 36, upper.center().y() - 64, 72, 72);
    AppIcons::paint(p, AppIcons::cloudUpload, icon, accent, 64);
    p.setPen(ItemPaintKit::textColour(dark));
    p.setFont(AppFonts::font(AppTypography::body, 16, 600));
    p.drawText(
        QRectF(upper.left(), icon.bottom() + 6, upper.width(), 24), Qt::AlignCenter, QStringLiteral("Drop files here"));
    p.setFont(AppFonts::font(AppTypography::body, 13, 400));
    p.setPen(ItemPaintKit::mutedColour(dark));
    p.drawText(QRectF(upper.left(), icon.bottom() + 32, upper.width(), 20), Qt::AlignCenter,
        QStringLiteral("or use Upload File"));
    p.setPen(QPen(ItemPaintKit::borderColour(dark)));
    p.drawLine(QPointF(card.left() + 16, lower.top()), QPointF(card.right() - 16, lower.top()));
    const QString ready = QStringLiteral("Ready to upload");
    const QFont small = AppFonts::font(AppTypography::label, 12, 500);
    // The extra 22 is the 16-pixel check icon plus a 6 gap, so icon and text are centred together
    // as one unit.
    const qreal w = QFontMetricsF(small).horizontalAdvance(ready) + 22;
    const QRectF readyRect(lower.center().x() - w / 2, lower.center().y() - 10, w, 20);
    AppIcons::paint(p, AppIcons::checkCircle, QRectF(readyRect.left(), readyRect.top() + 2, 16, 16),
        QColor::fromRgba(AppPalette::successGreen), 15);
    p.setFont(small);
    p.setPen(ItemPaintKit::mutedColour(dark));
    p.drawText(readyRect.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ready);

    // Drawn last so it covers the tile's normal content.
    if (drag > 0) {
        // The drop overlay over the whole tile.
        QColor veil = dark ? QColor(0x1F, 0x32, 0x4F) : QColor(0xE8, 0xF1, 0xFD);
        // Opaque once the drag is fully in: the tile's own words never show through it.
        veil.setAlphaF(std::min(1.0, drag));
        p.setPen(Qt::NoPen);
        p.setBrush(veil);
        p.drawRoundedRect(card, 16, 16);
        p.setPen(dark ? QColor(Qt::white) : navy);
        AppIcons::paint(p, AppIcons::fileUpload, QRectF(card.center().x() - 30, card.center().y() - 50, 60, 60),
            dark ? QColor(Qt::white) : navy, 56);
        p.setFont(AppFonts::font(AppTypography::body, 16, 700));
        p.drawText(QRectF(card.left(), card.center().y() + 16, card.width(), 26), Qt::AlignCenter,
            QStringLiteral("Drop to Upload"));
    }
}
