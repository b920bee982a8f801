#include "ui/controls/content_button.h"

#include "ui/controls/enter_activates_buttons.h"

#include <QPainter>
#include <QStyleOption>

ContentButton::ContentButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    EnterActivatesButtons::install(this);
}

void ContentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The style sheet's background and border, as a plain widget would draw them.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
}
