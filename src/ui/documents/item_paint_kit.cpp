/*
 * Shared painting helpers for file cards and list rows: fonts, theme colours, and drawing of text,
 * covers, icons, chips, spinners and cascades. Costly work is cached in function-level statics.
 * Laid-out text lines sit in a QCache keyed by font, width, elide mode and text, and scaled covers
 * in a pixmap cache keyed by image and device size. Chip widths sit in a hash, and icons, chips
 * and spinners in the shared pieces() cache, keyed by everything that changes their look.
 */
#include "ui/documents/item_paint_kit.h"

#include "design_system/app_contrast_tokens.h"
#include "design_system/app_fonts.h"
#include "design_system/app_palette_tokens.h"
#include "design_system/app_theme.h"
#include "ui/documents/item_pixmap_cache.h"
#include "ui/documents/thumbnail_crop.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStaticText>
#include <algorithm>
#include <cmath>

namespace ItemPaintKit {

namespace {
// Icons, chips and spinners of the cards and rows: a handful of small pictures, drawn once.
ItemPixmapCache &pieces()
{
    // One cache holds every small picture. The keys built by drawIcon, drawSpinner and drawChip
    // start with different letters, so they cannot collide.
    static ItemPixmapCache cache(4 * 1024);
    return cache;
}

// A line of text shaped and laid out once: names, paths and dates of the cards on screen.
struct LaidOutLine {
    QStaticText text;
    qreal width = 0;
    qreal height = 0;
};

const LaidOutLine &laidOut(const QString &text, const QFont &font, qreal width, Qt::TextElideMode elide)
{
    // Holds up to 4096 lines at a cost of one each, dropping the least recently used.
    static QCache<QString, LaidOutLine> lines(4096);
    // Fields are joined with newlines, and the text comes last, so a newline inside it cannot make
    // two different keys equal.
    const QString key = font.key() + QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n')
        + QString::number(int(elide)) + QLatin1Char('\n') + text;
    if (const LaidOutLine *ready = lines.object(key))
        return *ready;
    const QFontMetricsF metrics(font);
    auto *line = new LaidOutLine;
    // One line: a line break in a file name shows as a space.
    QString single = text;
    single.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Elides only for a positive width and a real elide mode; textWidth passes 0 and ElideNone to
    // get the full text's width.
    const QString shown = width > 0 && elide != Qt::ElideNone ? metrics.elidedText(single, elide, width) : single;
    line->text.setText(shown);
    line->text.setTextFormat(Qt::PlainText);
    line->text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the identity transform, so the layout is done before the first draw.
    line->text.prepare(QTransform(), font);
    line->width = metrics.horizontalAdvance(shown);
    line->height = metrics.height();
    lines.insert(key, line);
    return *line;
}

QString colourKey(const QColor &colour)
{
    // Uses the hex of the full RGBA value, so colours that differ only in alpha get different
    // keys.
    return QString::number(colour.rgba(), 16);
}
} // namespace

const QFont &nameFont()
{
    static const QFont f = AppFonts::font(AppTypography::body, 14, 600);
    return f;
}

const QFont &smallFont()
{
    static const QFont f = AppFonts::font(AppTypography::body, 12, 400);
    return f;
}

const QFont &chipFont()
{
    static const QFont f = AppFonts::font(AppTypography::label, 11, 600);
    return f;
}

const QFont &amountFont()
{
    static const QFont f = AppFonts::font(AppTypography::body, 14, 700);
    return f;
}

QColor textColour(bool dark)
{
    return dark ? QColor(Qt::white) : QColor::fromRgba(AppPalette::darkGrey);
}

QColor mutedColour(bool dark)
{
    return dark ? QColor(255, 255, 255, 138) : QColor(0x7A, 0x74, 0x6C);
}

// The ground is the chip colour at 16 percent over the card colour, the same tint drawChip fills
// with. AppContrast derives from the chip colour a text colour that meets kMinimumText against
// that ground.
QRgb chipTextColour(QRgb chipColour, bool dark)
{
    // The chip's tint over the card is what the text stands on.
    const QRgb ground = AppContrast::over(AppPalette::withOpacity(chipColour, 0.16), cardColour(dark).rgb());
    return AppContrast::legibleOn(chipColour, ground, AppContrast::kMinimumText);
}

QColor cardColour(bool dark)
{
    return dark ? QColor::fromRgba(AppPalette::cardBlack) : QColor(Qt::white);
}

QColor borderColour(bool dark)
{
    return dark ? QColor(255, 255, 255, 24) : QColor(0x1F, 0x32, 0x4F, 28);
}

// Draws the image cropped to fill rect using ThumbnailCrop's source rectangle, with optional
// rounded corners.
void drawCover(QPainter &p, const QRectF &rect, const QImage &image, qreal radius, bool topCornersOnly)
{
    if (image.isNull() || rect.isEmpty())
        return;
    // Scaling and rounding cost more than a frame can spare when many cards scroll by: each
    // bitmap is prepared once per drawn size and then only copied.
    static QCache<QString, QPixmap> prepared(48 * 1024);
    // Pixmaps are made in device pixels and then given the ratio back. At a ratio of 2, a 56 x 56
    // rect becomes a 112 x 112 pixmap drawn at 56 x 56.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize size = (rect.size() * dpr).toSize();
    // The key holds the image's cache key, device size, radius and the top-only flag, so a change
    // in any of them makes a new pixmap.
    const QString key = QString::number(image.cacheKey()) + QLatin1Char('_') + QString::number(size.width())
        + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('r') + QString::number(radius)
        + (topCornersOnly ? QStringLiteral("t") : QString());
    if (QPixmap *ready = prepared.object(key)) {
        p.drawPixmap(rect.topLeft(), *ready);
        return;
    }
    const QRectF source = ThumbnailCrop::sourceRect(QSizeF(image.size()), QSizeF(size));
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    {
        QPainter q(&pixmap);
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        if (radius > 0) {
            QPainterPath clip;
            // Rounded below the pixmap's edge when only the top corners are rounded.
            const QSizeF rounded(size.width(), size.height() + (topCornersOnly ? radius * dpr : 0));
            clip.addRoundedRect(QRectF(QPointF(0, 0), rounded), radius * dpr, radius * dpr);
            q.setClipPath(clip);
        }
        q.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    }
    pixmap.setDevicePixelRatio(dpr);
    p.drawPixmap(rect.topLeft(), pixmap);
    // Cost is in KiB at 4 bytes per pixel, so 112 x 112 costs 49 against a total of 48 * 1024,
    // keeping about 48 MiB of pixmaps. The minimum cost of 1 keeps tiny pixmaps counted.
    prepared.insert(key, new QPixmap(pixmap), std::max(1, int(size.width() * size.height() * 4 / 1024)));
}

// Returns the drawn width, or 0 for empty text or no room. The line is centred vertically in rect
// and placed left, right or centred according to horizontal.
qreal drawTextLine(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, Qt::Alignment horizontal,
    Qt::TextElideMode elide)
{
    if (text.isEmpty() || rect.width() <= 0)
        return 0;
    const LaidOutLine &line = laidOut(text, font, rect.width(), elide);
    qreal x = rect.left();
    if (horizontal & Qt::AlignRight)
        x = rect.right() - line.width;
    else if (horizontal & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - line.width) / 2;
    p.setFont(font);
    p.drawStaticText(QPointF(x, rect.top() + (rect.height() - line.height) / 2), line.text);
    return line.width;
}

qreal textWidth(const QString &text, const QFont &font)
{
    return laidOut(text, font, 0, Qt::ElideNone).width;
}

// The picture is cached by glyph, colour and size, not position, so every card reuses it. For size
// 30 the box is ceil(45) = 45 pixels square around rect's centre.
void drawIcon(QPainter &p, AppIcons::Glyph glyph, const QRectF &rect, const QColor &colour, int size)
{
    // A square with room around the glyph, centred where AppIcons::paint centres it.
    const qreal side = std::ceil(size * 1.5);
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QString key = QStringLiteral("i") + QString::number(int(glyph), 16) + QLatin1Char('_') + colourKey(colour)
        + QLatin1Char('_') + QString::number(size);
    pieces().paint(p, box, key, [&](QPainter &q) {
        q.setRenderHint(QPainter::TextAntialiasing);
        AppIcons::paint(q, glyph, QRectF(0, 0, side, side), colour, size);
    });
}

// Draws a fixed three-quarter ring. The arc starts at 12 o'clock (90 degrees, in Qt's sixteenths
// of a degree) and runs 270 degrees clockwise. The 3-pixel margin on each side, which gives a side
// of 2 * radius + 6, holds the 3-pixel pen.
void drawSpinner(QPainter &p, const QPointF &centre, qreal radius, const QColor &colour)
{
    const qreal side = radius * 2 + 6;
    const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
    const QString key = QStringLiteral("s") + QString::number(radius) + QLatin1Char('_') + colourKey(colour);
    pieces().paint(p, box, key, [&](QPainter &q) {
        q.setRenderHint(QPainter::Antialiasing);
        QPen pen(colour, 3);
        pen.setCapStyle(Qt::RoundCap);
        q.setPen(pen);
        q.setBrush(Qt::NoBrush);
        q.drawArc(QRectF(3, 3, radius * 2, radius * 2), 90 * 16, -270 * 16);
    });
}

// The width is the text advance plus the height, which leaves half the height on each side for the
// round ends. The cache is cleared whole once it holds more than 256 entries.
qreal chipWidth(const FileItemTexts::Chip &chip, const QFont &font, qreal height)
{
    // Chip texts are few; measuring them again on every paint would shape them again.
    static QHash<QString, qreal> widths;
    const QString key = chip.text + QLatin1Char('\n') + font.key();
    auto it = widths.constFind(key);
    if (it == widths.constEnd()) {
        if (widths.size() > 256)
            widths.clear();
        it = widths.insert(key, QFontMetricsF(font).horizontalAdvance(chip.text));
    }
    return *it + height;
}

// The key includes the light or dark theme, since the text colour depends on it; the fill is the
// chip colour at 16 percent opacity. Returns the width so callers can place the next chip.
qreal drawChip(QPainter &p, const QPointF &topLeft, qreal height, const FileItemTexts::Chip &chip, const QFont &font)
{
    const qreal w = chipWidth(chip, font, height);
    const QRectF r(topLeft, QSizeF(w, height));
    const bool dark = AppTheme::isDark();
    const QString key = QStringLiteral("c") + chip.text + QLatin1Char('_') + QString::number(chip.colour, 16)
        + QLatin1Char('_') + font.key() + QLatin1Char('_') + QString::number(w) + QLatin1Char('x')
        + QString::number(height) + (dark ? QStringLiteral("d") : QStringLiteral("l"));
    pieces().paint(p, r, key, [&](QPainter &q) {
        const QRectF local(0, 0, w, height);
        QColor fill = QColor::fromRgba(chip.colour);
        fill.setAlphaF(0.16);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        q.setBrush(fill);
        q.drawRoundedRect(local, height / 2, height / 2);
        q.setFont(font);
        q.setPen(QColor::fromRgba(chipTextColour(chip.colour, dark)));
        q.drawText(local, Qt::AlignCenter, chip.text);
    });
    return w;
}

// Stacks the images diagonally, each shifted by offset and shrunk by offset times (n - 1), with
// later ones drawn on top. For a 52 x 52 area, 3 images and offset 6, each image is 40 x 40 at 0,
// 6 and 12. Each gets a mostly opaque white 2-pixel outline after its cover.
void drawCascade(QPainter &p, const QRectF &area, const QList<QImage> &images, qreal offset, qreal radius)
{
    const int n = int(images.size());
    if (n == 0)
        return;
    const QSizeF size(area.width() - offset * (n - 1), area.height() - offset * (n - 1));
    for (int i = 0; i < n; ++i) {
        const QRectF r(area.topLeft() + QPointF(offset * i, offset * i), size);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        p.setBrush(Qt::NoBrush);
        drawCover(p, r, images[i], radius);
        p.drawRoundedRect(r, radius, radius);
        p.restore();
    }
}

// When hovered, a disc tinted at 12 percent is drawn behind the icon. The glyph is 70 percent of
// the height, so 22 for a 32-pixel button.
void drawIconButton(QPainter &p, const QRectF &rect, AppIcons::Glyph glyph, const QColor &colour, bool hovered)
{
    if (hovered) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = colour;
        ring.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        p.drawEllipse(rect);
        p.restore();
    }
    drawIcon(p, glyph, rect, colour, int(rect.height() * 0.7));
}

} // namespace ItemPaintKit
