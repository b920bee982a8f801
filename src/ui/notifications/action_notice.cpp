/*
 * Shows a window's messages one at a time. enqueue appends to a queue object stored as a property
 * of the window and calls showNext when nothing is shown. showNext builds the notice, hands its
 * placement to the window's BottomStack and deletes it after its duration. Its destruction,
 * whether by the timer or by the action button, posts the next showNext to the event loop.
 */
#include "ui/notifications/action_notice.h"

#include "design_system/app_fonts.h"
#include "ui/controls/circular_progress.h"
#include "ui/notifications/app_notice.h"
#include "ui/notifications/bottom_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>

namespace {
// The window property that holds the window's queue object.
const char *kQueueProperty = "actionNoticeQueue";

/// The queue of one window lives in a child object, so it goes with the window.
class NoticeQueue : public QObject {
public:
    explicit NoticeQueue(QObject *parent) : QObject(parent) { }
    std::deque<ActionNotice::Message> pending;
    QPointer<ActionNotice> shown;
};

NoticeQueue *queueOf(QWidget *window)
{
    // A missing or wrongly typed property casts to null, so a new queue is made as a child of the
    // window and stored, and later calls find that one.
    auto *queue = window->property(kQueueProperty).value<QObject *>();
    if (auto *q = dynamic_cast<NoticeQueue *>(queue))
        return q;
    auto *q = new NoticeQueue(window);
    window->setProperty(kQueueProperty, QVariant::fromValue<QObject *>(q));
    return q;
}
} // namespace

ActionNotice::ActionNotice(QWidget *window, Message message) : QFrame(window), m_message(std::move(message))
{
    setObjectName(QStringLiteral("actionNotice"));
    setAccessibleName(m_message.text);
    // The background goes through AppNotice::readableBehindWhite and is written with its alpha
    // (HexArgb), because all the text and the button border here are white.
    setStyleSheet(QStringLiteral("#actionNotice{background:%1;border-radius:8px;}"
                                 "#actionNotice QLabel{color:white;background:transparent;}"
                                 "#actionNotice QPushButton{color:white;background:transparent;border:1px solid "
                                 "rgba(255,255,255,0.6);border-radius:6px;padding:4px 12px;font-weight:bold;}")
                      .arg(AppNotice::readableBehindWhite(m_message.background).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    if (m_message.spinner) {
        auto *spin = new CircularProgress(this);
        spin->setFixedSize(20, 20);
        row->addWidget(spin);
    }
    m_label = new QLabel(m_message.text, this);
    m_label->setWordWrap(true);
    m_label->setFont(AppFonts::font(AppTypography::body));
    row->addWidget(m_label, 1);
    if (!m_message.actionLabel.isEmpty()) {
        m_button = new QPushButton(m_message.actionLabel, this);
        m_button->setCursor(Qt::PointingHandCursor);
        // The action runs before the notice closes and is deleted; that deletion fires the
        // destroyed handler, which brings up the next message.
        connect(m_button, &QPushButton::clicked, this, [this] {
            if (m_message.action)
                m_message.action();
            close();
            deleteLater();
        });
        row->addWidget(m_button);
    }
}

QString ActionNotice::text() const
{
    return m_message.text;
}

void ActionNotice::enqueue(QWidget *anchor, Message message)
{
    QWidget *window = anchor->window();
    auto *queue = queueOf(window);
    queue->pending.push_back(std::move(message));
    if (!queue->shown)
        showNext(window);
}

ActionNotice *ActionNotice::current(QWidget *anchor)
{
    return queueOf(anchor->window())->shown.data();
}

void ActionNotice::showNext(QWidget *window)
{
    auto *queue = queueOf(window);
    // Returns while a notice is still shown or nothing waits, so this path keeps at most one
    // notice per window on screen.
    if (queue->pending.empty() || queue->shown)
        return;
    auto *notice = new ActionNotice(window, std::move(queue->pending.front()));
    queue->pending.pop_front();
    // Because shown is a QPointer, it becomes null when the notice is deleted, and enqueue can
    // then start the next message at once.
    queue->shown = notice;
    // The next message is shown from the event loop, so nothing is made on a window that is being
    // destroyed (its queue goes first and takes the pending call with it).
    QPointer<QWidget> guard = window;
    connect(notice, &QObject::destroyed, queue, [queue, guard] {
        QTimer::singleShot(0, queue, [guard] {
            if (guard)
                showNext(guard);
        });
    });
    notice->show();
    notice->raise();
    BottomStack::of(window)->add(
        notice, BottomStack::Layer::actionNotice, [notice](int bottom) { return notice->place(bottom); });
    // The notice is the timer's context, so if its button deletes it first, the pending timeout is
    // dropped.
    QTimer::singleShot(notice->m_message.durationMs, notice, &QObject::deleteLater);
}

int ActionNotice::place(int bottom)
{
    const QWidget *window = parentWidget();
    // Width is the window's width less 32, at most 620: an 800 px window gives 620, a 500 px one
    // gives 468. The height grows to fit the wrapped text at that width.
    const int width = qMin(window->width() - 32, 620);
    const int height = qMax(sizeHint().height(), layout()->heightForWidth(width));
    setGeometry((window->width() - width) / 2, bottom - height, width, height);
    // The notice is centred with its lower edge at bottom, and its top edge is returned.
    return bottom - height;
}
