/*
 * Declares the icon set as an enum of character codes in the Material Icons font, together with
 * static helpers. These helpers turn a glyph into a one-character string, a sized icon font, a
 * painted pixmap or a multi-resolution QIcon.
 */
#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

/// The icon set: glyphs of the Material Icons font, drawn in any colour and size.
class AppIcons {
public:
    // Each value is the character that the icon font draws as that icon. The char16_t base lets
    // text() build a QChar from the value directly, so every new entry must fit in 16 bits.
    enum Glyph : char16_t {
        dashboard = 0xe871,
        folder = 0xe2c7,
        folderOpen = 0xe2c8,
        flag = 0xe153,
        settings = 0xe8b8,
        receipt = 0xe8b0,
        chevronLeft = 0xe5cb,
        chevronRight = 0xe5cc,
        lock = 0xe897,
        notifications = 0xe7f4,
        notificationsNone = 0xe7f5,
        notificationsOff = 0xe7f6,
        lightMode = 0xe518,
        darkMode = 0xe51c,
        search = 0xe8b6,
        clear = 0xe14c,
        close = 0xe5cd,
        shield = 0xe9e0,
        calculate = 0xea5f,
        uploadFile = 0xe9fc,
        description = 0xe873,
        editNote = 0xe745,
        checkCircle = 0xe86c,
        analytics = 0xef3e,
        manageSearch = 0xf02f,
        warning = 0xe002,
        warningAmber = 0xf083,
        security = 0xe32a,
        school = 0xe80c,
        slideshow = 0xe41b,
        arrowBack = 0xe5c4,
        arrowForward = 0xe5c8,
        check = 0xe5ca,
        contentCopy = 0xe14d,
        error = 0xe000,
        expandMore = 0xe5cf,
        verifiedUser = 0xe8e8,
        photoLibrary = 0xe413,
        brokenImage = 0xe3ad,
        hideImage = 0xf022,
        pictureAsPdf = 0xe415,
        image = 0xe3f4,
        business = 0xe0af,
        category = 0xe574,
        calendarToday = 0xe935,
        attachMoney = 0xe227,
        errorOutline = 0xe001,
    };

    // The string holds one UTF-16 unit. It only shows the icon when it is drawn in the font from
    // font(), because other fonts map these codes to other glyphs or to nothing.
    static QString text(Glyph glyph) { return QString(QChar(glyph)); }
    static QFont font(int pixelSize);
    // The size is in logical pixels; devicePixelRatio only multiplies the pixels backing the
    // image.
    static QPixmap pixmap(Glyph glyph, const QColor &colour, int size, qreal devicePixelRatio = 1.0);
    // The icon holds two renderings, at ratios 1.0 and 2.0, so that it stays sharp on high-density
    // screens.
    static QIcon icon(Glyph glyph, const QColor &colour, int size = 24);
    /// Draws the glyph centred in the rectangle.
    static void paint(QPainter &painter, Glyph glyph, const QRectF &rect, const QColor &colour, int size);
};
