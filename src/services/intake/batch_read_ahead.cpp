/*
 * Recognises a batch's files ahead of the one being filed. advanceTo starts readings for up to
 * window files from the current index. Each reading is a detached coroutine that puts its text or
 * its exception into that index's promise. take waits on the promise's future and rethrows a
 * failure; a file that was never started, because shouldRead refused it, is read on the spot.
 * settle waits for every started reading. Each reading coroutine holds a shared_ptr to the object,
 * so the object lives until its readings end, while progress callbacks keep only a weak pointer.
 */
#include "services/intake/batch_read_ahead.h"

#include "services/ocr/ocr_service.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <exception>

namespace {
// The failure travels as an exception_ptr inside the value, because the promise carries a result
// and take must rethrow exactly what the reading threw.
struct Outcome {
    RecognizedDocument text;
    std::exception_ptr error;
};
} // namespace

struct BatchReadAhead::Reading {
    QPromise<Outcome> promise;
    QFuture<Outcome> future;
};

std::shared_ptr<BatchReadAhead> BatchReadAhead::create(std::shared_ptr<OcrService> ocr, QStringList files,
    std::function<bool(const QString &)> shouldRead, OcrProgress progress, int window)
{
    // The constructor is private, so the shared_ptr is built from new here; shared_from_this needs
    // the object to be owned this way.
    return std::shared_ptr<BatchReadAhead>(
        new BatchReadAhead(std::move(ocr), std::move(files), std::move(shouldRead), std::move(progress), window));
}

BatchReadAhead::BatchReadAhead(std::shared_ptr<OcrService> ocr, QStringList files,
    std::function<bool(const QString &)> shouldRead, OcrProgress progress, int window)
    : m_ocr(std::move(ocr)),
      m_files(std::move(files)),
      m_shouldRead(std::move(shouldRead)),
      m_progress(std::move(progress)),
      m_window(std::max(1, window)),
      m_readings(size_t(m_files.size()))
{
}

void BatchReadAhead::advanceTo(int index)
{
    m_current = index;
    // With 5 files, window 3 and index 3, end is min(5, 6) = 5, so files 3 and 4 are started.
    const int end = std::min(int(m_files.size()), index + m_window);
    for (int i = std::max(0, index); i < end; ++i)
        start(i);
}

void BatchReadAhead::start(int index)
{
    // Each index starts once. A file refused by shouldRead gets no reading and is read by take
    // itself.
    if (m_readings[size_t(index)] || !m_shouldRead(m_files[index]))
        return;
    auto reading = std::make_shared<Reading>();
    // The promise is started before its future is handed out, so anyone waiting sees a running
    // result rather than an empty one.
    reading->promise.start();
    reading->future = reading->promise.future();
    m_readings[size_t(index)] = reading;
    // Runs on by itself; the reading holds its result for take().
    read(shared_from_this(), reading, index);
}

QCoro::Task<void> BatchReadAhead::read(
    std::shared_ptr<BatchReadAhead> self, std::shared_ptr<Reading> reading, int index)
{
    // Pages are reported only while the file is the one whose turn it is, so the batch's row
    // does not jump between files.
    OcrProgress progress = self->m_progress;
    // The page callback is wrapped only when one was given.
    if (progress.onPage) {
        progress.onPage
            = [weak = std::weak_ptr<BatchReadAhead>(self), index, onPage = progress.onPage](int page, int count) {
                  const auto owner = weak.lock();
                  // Pages of a file read ahead are dropped until that file becomes current, and
                  // once the batch object is gone.
                  if (owner && owner->m_current == index)
                      onPage(page, count);
              };
    }
    Outcome outcome;
    // Every exception, cancellation included, is kept in the outcome and rethrown later by take.
    try {
        auto extracting = self->m_ocr->extractDocument(self->m_files[index], progress);
        outcome.text = co_await extracting;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // The result is added before finish, so waiters that resume find it.
    reading->promise.addResult(outcome);
    reading->promise.finish();
}

QCoro::Task<RecognizedDocument> BatchReadAhead::take(int index)
{
    // Keeps the object alive across the awaits below.
    auto self = shared_from_this();
    advanceTo(index);
    start(index);
    const std::shared_ptr<Reading> reading = m_readings[size_t(index)];
    if (!reading) {
        // A file that was not read ahead is read now with the unwrapped progress, so its pages are
        // reported directly.
        auto extracting = m_ocr->extractDocument(m_files[index], m_progress);
        co_return co_await extracting;
    }
    QFuture<Outcome> future = reading->future;
    const Outcome outcome = co_await future;
    // The reading's own exception reaches the caller.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.text;
}

QCoro::Task<void> BatchReadAhead::settle()
{
    auto self = shared_from_this();
    // Waits on the readings in index order; their results are dropped.
    for (const std::shared_ptr<Reading> &reading : m_readings) {
        if (!reading)
            continue;
        QFuture<Outcome> future = reading->future;
        co_await future;
    }
}
