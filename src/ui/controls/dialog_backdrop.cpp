/*
 * Dims a dialog's parent window with a child overlay that ignores the mouse. attach creates one
 * overlay per dialog. Its event filter covers the window and fits the dialog on each Show, hides
 * the overlay on Hide and follows window resizes. The overlay deletes itself when the dialog is
 * destroyed.
 */
#include "ui/controls/dialog_backdrop.h"

#include <QDialog>
#include <QEvent>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int kMargin = 16;

QWidget *windowOf(const QDialog *dialog)
{
    // The top-level window of the dialog's parent, or null for a dialog with no parent.
    return dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
}
} // namespace

DialogBackdrop::DialogBackdrop(QDialog *dialog, QWidget *window) : QWidget(window), m_dialog(dialog), m_window(window)
{
    setObjectName(QStringLiteral("dialogBarrier"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.3);"));
    hide();
    dialog->installEventFilter(this);
    window->installEventFilter(this);
    // The veil goes with its dialog.
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
}

void DialogBackdrop::attach(QDialog *dialog)
{
    QWidget *window = windowOf(dialog);
    // No overlay is made without a distinct parent window.
    if (!window || window == dialog)
        return;
    auto *backdrop = new DialogBackdrop(dialog, window);
    // A dialog that is already visible gets no Show event, so it is covered now.
    if (dialog->isVisible())
        backdrop->cover();
}

void DialogBackdrop::fitAndCentre(QDialog *dialog)
{
    const QWidget *window = windowOf(dialog);
    if (!window)
        return;
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    int height = dialog->height();
    // Example: a 700-pixel dialog in a 600-pixel window becomes 568 pixels high, unless its
    // minimum height is larger.
    if (height > area.height() - 2 * kMargin)
        height = std::max(dialog->minimumHeight(), area.height() - 2 * kMargin);
    int width = dialog->width();
    if (width > area.width() - 2 * kMargin)
        width = std::max(dialog->minimumWidth(), area.width() - 2 * kMargin);
    if (QSize(width, height) != dialog->size())
        dialog->resize(width, height);
    QRect frame(QPoint(0, 0), dialog->size());
    frame.moveCenter(area.center());
    // Never above the window's top: the title and the close button stay reachable.
    frame.moveTop(std::max(frame.top(), area.top()));
    dialog->move(frame.topLeft());
}

void DialogBackdrop::cover()
{
    fitAndCentre(m_dialog);
    setGeometry(m_window->rect());
    show();
    raise();
}

bool DialogBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    // QPointer sets either pointer to null once its object is gone; the filter then does nothing.
    if (!m_dialog || !m_window)
        return false;
    if (watched == m_dialog) {
        if (event->type() == QEvent::Show)
            cover();
        else if (event->type() == QEvent::Hide)
            hide();
    } else if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
    }
    return false;
}
