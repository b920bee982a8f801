/*
 * Keeps one window's bottom messages stacked without overlap. Each member registers a placer, and
 * relayout walks the members from the lowest layer up. It hands each visible member a bottom edge
 * and lowers the free limit to the top that member reports. A member's show, hide, resize or
 * layout request queues one deferred relayout, while a window resize relayouts at once. m_placing
 * stops the stack from reacting to the moves it makes itself.
 */
#include "ui/notifications/bottom_stack.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

BottomStack::BottomStack(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("bottomStack"));
    window->installEventFilter(this);
}

BottomStack *BottomStack::of(QWidget *window)
{
    // Found by object name among direct children, so repeated calls for one window return the same
    // stack; a new stack is parented to the window and goes with it.
    if (auto *stack = window->findChild<BottomStack *>(QStringLiteral("bottomStack"), Qt::FindDirectChildrenOnly))
        return stack;
    return new BottomStack(window);
}

void BottomStack::add(QWidget *member, Layer layer, Placer place)
{
    const auto found
        = std::find_if(m_members.begin(), m_members.end(), [member](const Member &m) { return m.widget == member; });
    if (found != m_members.end()) {
        found->layer = layer;
        found->place = std::move(place);
    } else {
        m_members.append(Member {member, layer, std::move(place)});
        member->installEventFilter(this);
        // The handler drops every member whose pointer has gone null, then queues one placement of
        // what remains.
        connect(member, &QObject::destroyed, this, [this] {
            m_members.removeIf([](const Member &m) { return m.widget.isNull(); });
            relayoutSoon();
        });
    }
    // Lowest layer first; within a layer, the older member below.
    std::stable_sort(m_members.begin(), m_members.end(),
        [](const Member &a, const Member &b) { return int(a.layer) < int(b.layer); });
    relayout();
}

void BottomStack::relayout()
{
    if (m_placing)
        return;
    m_placing = true;
    int free = m_window->height();
    bool below = false;
    for (const Member &m : std::as_const(m_members)) {
        if (!m.widget || m.widget->isHidden() || !m.place)
            continue;
        // The toast column carries its own margin and sits on the window's edge.
        const int bottom = m.layer == Layer::toasts ? free : free - (below ? kGap : kMargin);
        // Example: window height 800 and a toast column that reports top 700; the action notice
        // then gets bottom 692, and with no visible toasts the first notice gets 776; min keeps
        // free from rising if a placer reports a lower top.
        free = std::min(free, m.place(bottom));
        below = true;
    }
    m_placing = false;
}

void BottomStack::relayoutSoon()
{
    if (m_queued)
        return;
    m_queued = true;
    // Many events in one pass of the event loop collapse into this single zero-delay call.
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        relayout();
    });
}

bool BottomStack::eventFilter(QObject *watched, QEvent *event)
{
    // The window's resize relayouts immediately; the window itself is never a member.
    if (watched == m_window) {
        if (event->type() == QEvent::Resize)
            relayout();
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        // Skipped while placing, because the geometry changes the placers make would otherwise
        // queue another relayout after each one.
        if (!m_placing)
            relayoutSoon();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
