/*
 * Builds a modal date-filter dialog around FilterCalendarWidget and returns it already open. A
 * translucent child of the parent's top window dims that window and lets mouse events pass
 * through. When the dialog finishes, both the barrier and the dialog are deleted, so the returned
 * pointer is only good until then.
 */
#include "ui/findings/filter_calendar_dialog.h"

#include "ui/findings/filter_calendar_widget.h"

#include <QDialog>
#include <QVBoxLayout>

QDialog *FilterCalendarDialog::open(QWidget *parent, const QSet<QDate> &initialDates, const QDate &today,
    std::function<void(const QSet<QDate> &)> onApply)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("filterCalendarDialog"));
    dialog->setWindowTitle(QStringLiteral("Filter by Date"));
    dialog->setAccessibleName(QStringLiteral("Filter by Date"));
    // Modal plus open() blocks input to the window without running a nested event loop.
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto *calendar = new FilterCalendarWidget(initialDates, today, dialog);
    column->addWidget(calendar, 0, Qt::AlignCenter);
    // The 30 % black barrier over the window while the dialog is open.
    QWidget *window = parent ? parent->window() : nullptr;
    QWidget *barrier = nullptr;
    // Without a parent there is no window to dim, and no barrier is made.
    if (window) {
        barrier = new QWidget(window);
        barrier->setObjectName(QStringLiteral("dialogBarrier"));
        barrier->setAttribute(Qt::WA_TransparentForMouseEvents);
        barrier->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.3);"));
        barrier->setGeometry(window->rect());
        barrier->show();
        barrier->raise();
    }
    QObject::connect(calendar, &FilterCalendarWidget::applied, dialog,
        [dialog, onApply = std::move(onApply)](const QSet<QDate> &days) {
            // The dialog closes first, then the filter applies.
            dialog->accept();
            if (onApply)
                onApply(days);
        });
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, barrier] {
        if (barrier)
            barrier->deleteLater();
        dialog->deleteLater();
    });
    dialog->open();
    // The day grid takes focus so the keys can choose days at once.
    calendar->calendar()->setFocus();
    return dialog;
}
