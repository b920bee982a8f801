#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

/// The messages along the bottom of one window, one above the other and never over each other:
/// the column of toasts lowest, the action notice above it, the short notice on top. Each
/// message places itself (its own width and height) with its bottom edge where the stack says;
/// the stack places them all again when the window or one of them changes size, shows or hides.
class BottomStack : public QObject {
    Q_OBJECT
public:
    enum class Layer { toasts, actionNotice, notice };
    /// Space between the window's bottom and the lowest notice, and between two messages.
    static constexpr int kMargin = 24;
    static constexpr int kGap = 8;

    /// Places a member with its bottom edge at `bottom` (window coordinates) and answers its top.
    using Placer = std::function<int(int bottom)>;

    /// The stack of the window, made on first use; it is a child of the window.
    static BottomStack *of(QWidget *window);

    /// Adds (or updates) a member and places the stack. A member leaves when it is destroyed.
    void add(QWidget *member, Layer layer, Placer place);
    /// Places every visible member again, lowest first.
    void relayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit BottomStack(QWidget *window);
    void relayoutSoon();

    struct Member {
        QPointer<QWidget> widget;
        Layer layer;
        Placer place;
    };
    QWidget *m_window;
    QList<Member> m_members;
    bool m_placing = false;
    bool m_queued = false;
};
