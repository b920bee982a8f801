#pragma once

#include "base/stop_signal.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>

/// Lets at most `capacity` holders run at a time; the others wait in the order they came. Used
/// on one thread: the recognition processes of all uploads share one instance.
class ProcessSlots {
public:
    explicit ProcessSlots(int capacity);
    ProcessSlots(const ProcessSlots &) = delete;
    ProcessSlots &operator=(const ProcessSlots &) = delete;

    /// Waits for a free slot: true when it is held (give it back with release()), false when
    /// `stop` was stopped first (nothing is held).
    QCoro::Task<bool> acquire(std::shared_ptr<StopSignal> stop = nullptr);
    void release();

    int capacity() const { return m_capacity; }
    int inUse() const { return m_inUse; }

    /// One slot per processor core, for Tesseract runs (each of them one thread).
    static ProcessSlots &tesseract();

private:
    struct Waiter;
    int m_capacity;
    int m_inUse = 0;
    std::deque<std::shared_ptr<Waiter>> m_waiting;
};
