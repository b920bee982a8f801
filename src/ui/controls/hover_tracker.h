#pragma once

#include <QObject>

#include <functional>

class QWidget;

/// Whether the pointer is over a widget, for widgets that paint their own hover look. Follows the
/// widget's enter and leave events and calls `changed` on every change (by default the widget
/// repaints); owned by the widget.
class HoverTracker : public QObject {
public:
    explicit HoverTracker(QWidget *widget, std::function<void(bool hovered)> changed = {});

    bool isHovered() const { return m_hovered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    std::function<void(bool)> m_changed;
    bool m_hovered = false;
};
