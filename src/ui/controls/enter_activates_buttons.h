#pragma once

#include <QObject>

class QAbstractButton;

/// Enter and Return press the button that has the keyboard focus, as Space does, for buttons Qt
/// leaves them to otherwise (push buttons outside a dialog, tool buttons). Push buttons of a
/// dialog keep Qt's own handling (they press themselves or the default button); check boxes and
/// radio buttons leave Enter to their dialog. Installed on the application by the main window,
/// and by the buttons that paint themselves on each one (they then take Enter in any window).
class EnterActivatesButtons : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Makes Enter and Return press this button; the filter belongs to the button.
    static void install(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
