#include "ui/controls/dialog_waiter.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QPointer>

void DialogWaiter::report(int result)
{
    if (m_reported)
        return;
    m_reported = true;
    Q_EMIT done(result);
}

QCoro::Task<int> DialogWaiter::finished(QDialog *dialog)
{
    // Not parented to the dialog: it must outlive the dialog's destruction to report it.
    QPointer<DialogWaiter> waiter = new DialogWaiter;
    // Queued, so that the awaiting code runs after the dialog's own handler has returned.
    connect(
        dialog, &QDialog::finished, waiter.data(), [w = waiter.data()](int r) { w->report(r); }, Qt::QueuedConnection);
    connect(
        dialog, &QObject::destroyed, waiter.data(), [w = waiter.data()] { w->report(QDialog::Rejected); },
        Qt::QueuedConnection);
    auto signal = qCoro(waiter.data(), &DialogWaiter::done);
    const int result = co_await signal;
    if (waiter)
        waiter->deleteLater();
    co_return result;
}
