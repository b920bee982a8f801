#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

/// A message at the bottom of the window with an optional action button. Messages posted through
/// `enqueue` are shown one after the other, each for its own time, above the window's toasts and
/// below its short notice (BottomStack).
class ActionNotice : public QFrame {
    Q_OBJECT
public:
    struct Message {
        QString text;
        QColor background;
        int durationMs = 4000;
        QString actionLabel; // empty: no button
        std::function<void()> action;
        bool spinner = false;
    };

    /// Queues the message on `anchor`'s window; it is shown once the messages before it have gone.
    static void enqueue(QWidget *anchor, Message message);
    /// The notice currently shown on the window, if any.
    static ActionNotice *current(QWidget *anchor);

    QString text() const;
    QPushButton *actionButton() const { return m_button; }

private:
    ActionNotice(QWidget *window, Message message);
    int place(int bottom);
    static void showNext(QWidget *window);

    Message m_message;
    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
};
