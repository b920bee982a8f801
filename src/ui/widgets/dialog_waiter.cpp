#include "ui/widgets/dialog_waiter.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QPointer>

QCoro::Task<int> DialogWaiter::finished(QDialog *dialog)
{
    // Not parented to the dialog: it must outlive the dialog's destruction to report it.
    QPointer<DialogWaiter> waiter = new DialogWaiter;
    // Queued, so that the awaiting code runs after the dialog's own handler has returned.
    connect(dialog, &QDialog::finished, waiter.data(), [w = waiter.data()](int r) { Q_EMIT w->done(r); },
            Qt::QueuedConnection);
    connect(dialog, &QObject::destroyed, waiter.data(), [w = waiter.data()] { Q_EMIT w->done(QDialog::Rejected); },
            Qt::QueuedConnection);
    auto signal = qCoro(waiter.data(), &DialogWaiter::done);
    const int result = co_await signal;
    if (waiter)
        waiter->deleteLater();
    co_return result;
}
