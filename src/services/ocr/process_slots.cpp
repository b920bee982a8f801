/*
 * Counts held slots and queues waiters, each with a promise; acquire takes a free slot at once or
 * waits on a future that release() or the stop signal resolves. A waiter's answered flag keeps the
 * second of the two from answering again.
 */
#include "services/ocr/process_slots.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <algorithm>

struct ProcessSlots::Waiter {
    QPromise<bool> promise;
    bool answered = false;
    void answer(bool granted)
    {
        if (answered)
            return;
        answered = true;
        promise.addResult(granted);
        promise.finish();
    }
};

ProcessSlots::ProcessSlots(int capacity) : m_capacity(std::max(1, capacity))
{
}

ProcessSlots &ProcessSlots::tesseract()
{
    // Built on first use; the constructor raises a capacity below 1 to 1.
    static ProcessSlots slots(QThread::idealThreadCount());
    return slots;
}

QCoro::Task<bool> ProcessSlots::acquire(std::shared_ptr<StopSignal> stop)
{
    if (stop && stop->isStopped())
        co_return false;
    if (m_inUse < m_capacity) {
        ++m_inUse;
        co_return true;
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->promise.start();
    QFuture<bool> granted = waiter->promise.future();
    m_waiting.push_back(waiter);
    int stopId = 0;
    if (stop) {
        // The callback holds only a weak pointer, so it does not keep a finished waiter alive; a
        // waiter that still exists leaves the queue and is answered false.
        stopId = stop->onStop([this, weak = std::weak_ptr<Waiter>(waiter)] {
            const auto w = weak.lock();
            if (!w)
                return;
            std::erase(m_waiting, w);
            w->answer(false);
        });
    }
    const bool held = co_await granted;
    // The callback is removed whatever the answer was, so a later stop does not reach this waiter.
    if (stop)
        stop->remove(stopId);
    co_return held;
}

void ProcessSlots::release()
{
    // The slot passes straight to the first in line, so nobody can overtake it meanwhile.
    while (!m_waiting.empty()) {
        const std::shared_ptr<Waiter> next = m_waiting.front();
        m_waiting.pop_front();
        // Waiters already answered are skipped, so the slot is not handed to one that no longer
        // waits.
        if (!next->answered) {
            next->answer(true);
            return;
        }
    }
    // The count drops only when nobody took the slot over, and never below zero.
    m_inUse = std::max(0, m_inUse - 1);
}
