#pragma once

#include <QWidget>

class QLineEdit;

/// The focused border of a text field, drawn over the field at the theme's focused width (1.2,
/// which a stylesheet border, whole pixels only, cannot draw).
class InputFocusBorder : public QWidget {
    Q_OBJECT
public:
    /// Attaches one border to the field (a second call does nothing); it lives as its child.
    static InputFocusBorder *attachTo(QLineEdit *field);
    static InputFocusBorder *of(const QLineEdit *field);

    double penWidth() const;
    QColor penColour() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit InputFocusBorder(QLineEdit *field);
    void follow();

    QLineEdit *m_field;
};
