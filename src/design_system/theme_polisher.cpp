/*
 * Adds the theme parts a stylesheet cannot express to each widget as the application polishes it,
 * choosing by widget kind and by the button's "variant" property.
 */
#include "design_system/theme_polisher.h"

#include "design_system/app_fonts.h"
#include "design_system/filled_button_animation.h"
#include "design_system/input_focus_border.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

bool ThemePolisher::eventFilter(QObject *watched, QEvent *event)
{
    // Runs on every widget's Polish event and always passes the event on unchanged.
    if (event->type() == QEvent::Polish && watched->isWidgetType())
        polish(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

void ThemePolisher::polish(QWidget *widget)
{
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        // Buttons with any other variant, or none, are left as they are. Polishing again is
        // harmless, because attachTo returns the animation already attached.
        const QString variant = button->property("variant").toString();
        if (variant == QLatin1String("filled"))
            FilledButtonAnimation::attachTo(button);
        else if (variant == QLatin1String("text"))
            button->setFont(AppFonts::font(AppTypography::label));
    } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        // Fields inside spin boxes and the like are framed by their owner.
        if (field->hasFrame() && field->parentWidget() && !field->parentWidget()->inherits("QAbstractSpinBox")
            && !field->parentWidget()->inherits("QComboBox"))
            InputFocusBorder::attachTo(field);
    }
}
