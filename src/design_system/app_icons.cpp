/*
 * Draws Material Icons glyphs as text. font() makes sure the shipped fonts are registered and then
 * builds a font pinned to the icon family. paint() draws one glyph centred in a rectangle with
 * that font. pixmap() renders through paint() into a transparent square, and icon() combines
 * renderings at ratios 1 and 2.
 */
#include "design_system/app_icons.h"

#include "design_system/app_fonts.h"

#include <QPainter>

QFont AppIcons::font(int pixelSize)
{
    AppFonts::loadBundledFonts();
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    // Without font merging, Qt never fills a missing character from another installed font, so a
    // glyph is only ever drawn from the icon face.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void AppIcons::paint(QPainter &painter, Glyph glyph, const QRectF &rect, const QColor &colour, int size)
{
    // The save and restore pair returns the caller's painter to its own font and pen after the
    // glyph is drawn.
    painter.save();
    painter.setFont(font(size));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text(glyph));
    painter.restore();
}

QPixmap AppIcons::pixmap(Glyph glyph, const QColor &colour, int size, qreal devicePixelRatio)
{
    // The backing store is size times ratio: size 24 at ratio 2.0 gives a 48×48 image that is
    // shown as 24 logical pixels.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, glyph, QRectF(0, 0, size, size), colour, size);
    return pm;
}

QIcon AppIcons::icon(Glyph glyph, const QColor &colour, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(glyph, colour, size, 1.0));
    icon.addPixmap(pixmap(glyph, colour, size, 2.0));
    return icon;
}
