/*
 * Paints the background of a filled QPushButton and eases it between the idle, hover, pressed and
 * disabled colours. attachTo() creates at most one helper per button; the button owns the helper
 * and finds it again through a dynamic property. The helper filters the button's events: it paints
 * the background on Paint, and on state events it queues a retarget. A retarget runs a
 * QVariantAnimation from the current colour to the colour of the new state, repainting the button
 * at each step.
 */
#include "design_system/filled_button_animation.h"

#include "design_system/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>

namespace {
const char *const kProperty = "_filledButtonAnimation";
}

FilledButtonAnimation *FilledButtonAnimation::attachTo(QPushButton *button)
{
    // A second attach on the same button returns the existing helper, so there is never a second
    // filter or a second background painter.
    if (auto *existing = of(button))
        return existing;
    auto *animation = new FilledButtonAnimation(button);
    // The helper is stored as a QObject pointer, so that of() can read it back through
    // qobject_cast.
    button->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(animation)));
    return animation;
}

FilledButtonAnimation *FilledButtonAnimation::of(const QPushButton *button)
{
    return qobject_cast<FilledButtonAnimation *>(button->property(kProperty).value<QObject *>());
}

FilledButtonAnimation::FilledButtonAnimation(QPushButton *button) : QObject(button), m_button(button)
{
    m_animation.setDuration(AppTheme::current().filledButtonAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_current = value.value<QColor>();
        m_button->update();
    });
    // The first colour is taken from the button's state at once, with no animation from an empty
    // colour.
    m_current = m_target = colourForState();
    // Without WA_Hover, the button would receive no HoverEnter or HoverLeave events, and hover
    // would never change the colour.
    button->setAttribute(Qt::WA_Hover);
    button->installEventFilter(this);
}

// The checks run in priority order: disabled, then pressed, then hovered, then idle. For example,
// a hovered light-theme button is navy made lighter by a factor of 150.
QColor FilledButtonAnimation::colourForState() const
{
    const AppThemeTokens t = AppTheme::current();
    const QColor idle = AppTheme::colour(t.filledButtonBackground);
    if (!m_button->isEnabled())
        return AppTheme::colour(AppPalette::withOpacity(t.filledButtonBackground, 0.38));
    if (m_button->isDown())
        return t.isDark ? idle.darker(115) : idle.lighter(135);
    if (m_button->underMouse())
        return t.isDark ? idle.lighter(110) : idle.lighter(150);
    return idle;
}

void FilledButtonAnimation::retarget(bool animate)
{
    const QColor target = colourForState();
    // An unchanged target is ignored. The exception is a non-animated call while an animation is
    // still running: that call carries on, stops the animation and snaps to the target.
    if (target == m_target && (animate || !isAnimating()))
        return;
    m_target = target;
    m_animation.stop();
    // A hidden button, or a call without animation, jumps straight to the target colour.
    if (!animate || !m_button->isVisible()) {
        m_current = target;
        m_button->update();
        return;
    }
    // The duration is read again from the current theme, so a theme change takes effect on the
    // next animation.
    m_animation.setDuration(AppTheme::current().filledButtonAnimationMs);
    m_animation.setStartValue(m_current);
    m_animation.setEndValue(target);
    m_animation.start();
}

void FilledButtonAnimation::paint()
{
    const AppThemeTokens t = AppTheme::current();
    QPainter p(m_button);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_current);
    p.drawRoundedRect(QRectF(m_button->rect()), t.filledButtonRadius, t.filledButtonRadius);
    // Keyboard focus shows as a ring; the label on top is drawn by the button itself.
    if (m_button->hasFocus() && m_button->focusPolicy() != Qt::NoFocus) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppTheme::colour(t.isDark ? AppPalette::white : AppPalette::lightBlue), 2));
        p.drawRoundedRect(
            QRectF(m_button->rect()).adjusted(1, 1, -1, -1), t.filledButtonRadius - 1, t.filledButtonRadius - 1);
    }
}

bool FilledButtonAnimation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_button)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // The filter sees Paint before the button does and then returns false, so the background
        // goes down first and the button's own label is drawn on top.
        paint();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::EnabledChange:
        // The button updates its own state after this filter has seen the event.
        QMetaObject::invokeMethod(
            this, [this] { retarget(true); }, Qt::QueuedConnection);
        break;
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        // A theme change: take the new colours at once.
        retarget(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
