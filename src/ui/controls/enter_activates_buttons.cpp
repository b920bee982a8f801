/*
 * An event filter that turns a bare Return or Enter press on a button into a click. It passes the
 * key on for check boxes, radio buttons, auto-default or default push buttons, and disabled or
 * hidden buttons.
 */
#include "ui/controls/enter_activates_buttons.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

void EnterActivatesButtons::install(QAbstractButton *button)
{
    // The filter is parented to the button, so it is deleted with it.
    button->installEventFilter(new EnterActivatesButtons(button));
}

bool EnterActivatesButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only the keypad modifier is allowed, so keypad Enter counts but Shift+Return does not.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return false;
    if (const auto *push = qobject_cast<QPushButton *>(button); push && (push->autoDefault() || push->isDefault()))
        return false;
    // Repeats are consumed without clicking, so holding the key gives a single click.
    if (key->isAutoRepeat())
        return true; // held down: one press, as with Space
    button->click();
    return true;
}
