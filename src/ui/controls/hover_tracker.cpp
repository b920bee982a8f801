/*
 * Keeps a hovered flag for one widget by filtering its Enter and Leave events. It reports only
 * real changes, either to the callback or, when there is none, by repainting the widget.
 */
#include "ui/controls/hover_tracker.h"

#include <QEvent>
#include <QWidget>

HoverTracker::HoverTracker(QWidget *widget, std::function<void(bool hovered)> changed)
    : QObject(widget), m_widget(widget), m_changed(std::move(changed))
{
    widget->installEventFilter(this);
}

bool HoverTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool hovered = event->type() == QEvent::Enter;
        // A repeated Enter or Leave with no state change is ignored.
        if (hovered != m_hovered) {
            m_hovered = hovered;
            if (m_changed)
                m_changed(hovered);
            else
                m_widget->update();
        }
    }
    // Never consumes the event, so the widget still receives it.
    return QObject::eventFilter(watched, event);
}
