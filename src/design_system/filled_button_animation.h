#pragma once

#include <QColor>
#include <QObject>
#include <QVariantAnimation>

class QPushButton;

/// Paints a filled button's background and moves it between the idle, hovered, pressed and
/// disabled colours over the theme's state-animation time (a stylesheet can only jump).
class FilledButtonAnimation : public QObject {
    Q_OBJECT
public:
    /// Attaches one animation to the button (a second call does nothing); it lives as the
    /// button's child.
    static FilledButtonAnimation *attachTo(QPushButton *button);
    static FilledButtonAnimation *of(const QPushButton *button);

    /// The colour painted now.
    QColor currentColour() const { return m_current; }
    /// The colour the button is moving to.
    QColor targetColour() const { return m_target; }
    /// The colour of the button's present state in the current theme.
    QColor colourForState() const;
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FilledButtonAnimation(QPushButton *button);
    void retarget(bool animate);
    void paint();

    QPushButton *m_button;
    QColor m_current;
    QColor m_target;
    QVariantAnimation m_animation;
};
