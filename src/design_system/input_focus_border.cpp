/*
 * Draws a rounded focus outline on a child widget laid over a text field and keeps it in step with
 * the field. attachTo makes at most one border per field and records it in a dynamic property that
 * of reads back. The constructor installs an event filter on the field: focus, size, enabled and
 * read-only changes call follow to move and show or hide the border, while theme changes only
 * repaint it.
 */
#include "design_system/input_focus_border.h"

#include "design_system/app_theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace {
// Dynamic property on the field that holds the border as a QObject pointer; of gets null while it
// is unset.
const char *const kProperty = "_inputFocusBorder";
}

InputFocusBorder *InputFocusBorder::attachTo(QLineEdit *field)
{
    if (auto *existing = of(field))
        return existing;
    auto *border = new InputFocusBorder(field);
    field->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(border)));
    return border;
}

InputFocusBorder *InputFocusBorder::of(const QLineEdit *field)
{
    return qobject_cast<InputFocusBorder *>(field->property(kProperty).value<QObject *>());
}

InputFocusBorder::InputFocusBorder(QLineEdit *field) : QWidget(field), m_field(field)
{
    setObjectName(QStringLiteral("inputFocusBorder"));
    // Clicks pass through to the field. With no focus policy the border never takes focus from the
    // field, which would hide it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    field->installEventFilter(this);
    follow();
}

double InputFocusBorder::penWidth() const
{
    return AppTheme::current().inputBorderFocusedWidth;
}

QColor InputFocusBorder::penColour() const
{
    return AppTheme::colour(AppTheme::current().inputBorderFocused);
}

void InputFocusBorder::follow()
{
    setGeometry(m_field->rect());
    // The border shows only while the field is focused, enabled and editable; raise keeps it above
    // the field's own child widgets.
    setVisible(m_field->hasFocus() && m_field->isEnabled() && !m_field->isReadOnly());
    if (isVisible())
        raise();
}

bool InputFocusBorder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::EnabledChange:
        case QEvent::ReadOnlyChange:
            follow();
            break;
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
            // A theme change: the colour follows on the next paint.
            update();
            break;
        default:
            break;
        }
    }
    // The filter only watches: every event still reaches the field.
    return QWidget::eventFilter(watched, event);
}

void InputFocusBorder::paintEvent(QPaintEvent *)
{
    // A stroke is centred on its path, so insetting by half the pen width keeps it inside the
    // widget. With width 1.2 the rectangle shrinks by 0.6 on each side and the radius by 0.6, so
    // the outer edge keeps the theme's radius.
    const double w = penWidth();
    const double radius = AppTheme::current().inputRadius;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(penColour(), w));
    p.setBrush(Qt::NoBrush);
    // Inside the field's edge, where the stylesheet draws its idle border.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
}
