#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

/// The short message shown at the bottom of the window after a user action, coloured by kind.
class AppNotice : public QLabel {
    Q_OBJECT
public:
    /// Shows the text over the bottom of `anchor`'s window for `durationMs`; replaces a notice
    /// already shown there.
    static AppNotice *show(QWidget *anchor, const QString &text, const QColor &background, int durationMs);
    /// The default look for neutral messages.
    static QColor neutral();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AppNotice(QWidget *window);
    void place();
};
