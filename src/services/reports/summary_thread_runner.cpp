#include "services/reports/summary_thread_runner.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <functional>
#include <memory>

namespace {
using Job = std::function<QCoro::Task<QString>(SummaryGenerator &)>;

QCoro::Task<void> runJob(
    std::shared_ptr<QPromise<QString>> promise, std::shared_ptr<SummaryGenerator> generator, Job job, QThread *thread)
{
    try {
        auto task = job(*generator);
        QString path = co_await std::move(task);
        promise->addResult(path);
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
    generator.reset();
    thread->quit();
}

/// Starts the job on a new thread with its own event loop (the generator's database awaits need
/// one) and returns its outcome as a future.
QFuture<QString> start(AppDatabase &db, const LocalVaultService &vault, Job job)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("summary report"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    auto *anchor = new QObject;
    anchor->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, anchor, &QObject::deleteLater);
    auto generator = std::make_shared<SummaryGenerator>(db, vault);
    QMetaObject::invokeMethod(
        anchor,
        [promise, generator, job = std::move(job), thread]() mutable {
            // Dropping the task lets it run on by itself; it finishes the promise.
            runJob(std::move(promise), std::move(generator), std::move(job), thread);
        },
        Qt::QueuedConnection);
    thread->start();
    return future;
}
} // namespace

SummaryThreadRunner::SummaryThreadRunner(AppDatabase &database, LocalVaultService vault)
    : m_db(database), m_vault(std::move(vault))
{
}

QCoro::Task<QString> SummaryThreadRunner::generateAllDatesMergedPdf(SummaryGenerator::ProgressFn onProgress)
{
    // Progress crosses back to this thread through a receiver that lives here.
    // Every progress post is queued ahead of the result, so all are handled before it arrives and
    // the receiver outlives them.
    auto receiver = std::make_unique<QObject>();
    QObject *target = receiver.get();
    auto forward = [target, onProgress](int current, int total) {
        if (!onProgress)
            return;
        QMetaObject::invokeMethod(
            target, [onProgress, current, total] { onProgress(current, total); }, Qt::QueuedConnection);
    };
    QFuture<QString> future = start(
        m_db, m_vault, [forward](SummaryGenerator &generator) { return generator.generateAllDatesMergedPdf(forward); });
    QString path = co_await future;
    co_return path;
}

QCoro::Task<QString> SummaryThreadRunner::generatePdfForDate(QString date)
{
    QFuture<QString> future
        = start(m_db, m_vault, [date](SummaryGenerator &generator) { return generator.generatePdfForDate(date); });
    QString path = co_await future;
    co_return path;
}
