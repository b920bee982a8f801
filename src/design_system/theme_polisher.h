#pragma once

#include <QObject>

class QWidget;

/// Gives every widget the parts of the theme a stylesheet cannot express, as it is first shown:
/// the state animation of filled buttons, the 1.2-wide focused border of text fields and the
/// label style of text buttons. Installed on the application by `AppTheme::apply`.
class ThemePolisher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Attaches what the widget's kind asks for; a second call changes nothing.
    static void polish(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
