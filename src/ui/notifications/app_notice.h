#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

/// The short message shown at the bottom of the window after a user action, coloured by kind. It
/// stands above the toasts and the action notice of the window (BottomStack), never over them.
class AppNotice : public QLabel {
    Q_OBJECT
public:
    /// Shows the text over the bottom of `anchor`'s window for `durationMs`; replaces a notice
    /// already shown there.
    static AppNotice *show(QWidget *anchor, const QString &text, const QColor &background, int durationMs);
    /// The default look for neutral messages.
    static QColor neutral();
    /// The background darkened, where needed, until white text on it reads at 4.5:1.
    static QColor readableBehindWhite(const QColor &background);

private:
    explicit AppNotice(QWidget *window);
    int place(int bottom);
};
