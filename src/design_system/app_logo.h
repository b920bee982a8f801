#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

/// The logo as shipped in the asset folder: the one-colour mark and the application icon.
class AppLogo {
public:
    static inline const QString markFile = QStringLiteral("images/tallywick_icon.png");

    /// The mark tinted in `colour`, `size` logical pixels square at `devicePixelRatio`; a null
    /// pixmap when the image is not shipped.
    static QPixmap mark(const QColor &colour, int size, qreal devicePixelRatio);
    /// The application icon in every shipped size (window title bars, task switchers); empty when
    /// none is shipped.
    static QIcon applicationIcon();
};
