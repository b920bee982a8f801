#pragma once

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

/// Runs blocking work (decoding, rasterising) on background threads with a time limit, counted
/// from the moment the work starts. Work that overruns is abandoned: its future resolves with the
/// fallback value at once and its thread is replaced, so later work is not held up. An abandoned
/// thread runs on until the work returns; the threads therefore belong to a pool that is never
/// destroyed, so neither closing a dialog nor leaving the program waits for them. The time limits
/// are kept by the application's main thread.
class AbandonableJobRunner {
public:
    explicit AbandonableJobRunner(std::chrono::milliseconds timeLimit) : m_timeLimit(timeLimit) { }

    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

    /// Starts the work; the future gives its result, or `fallback` when the work overran, threw,
    /// or too many abandoned jobs are still running to take on more.
    template <typename T> QFuture<T> run(std::function<T()> work, T fallback) const;

    /// Abandoned jobs that have not returned yet (the whole process).
    static int abandonedRunning();
    /// While this many abandoned jobs still run, new work is refused at once.
    static constexpr int kMaxAbandoned = 8;

private:
    struct Hooks {
        static bool admit();
        static void start(std::function<void()> job);
        static void armTimer(std::chrono::milliseconds limit, std::function<void()> onTimeout);
        static void abandoned();
        static void abandonedReturned();
    };

    std::chrono::milliseconds m_timeLimit;
};

template <typename T> QFuture<T> AbandonableJobRunner::run(std::function<T()> work, T fallback) const
{
    struct State {
        QPromise<T> promise;
        std::atomic<bool> settled {false};
        void settle(T value)
        {
            promise.addResult(std::move(value));
            promise.finish();
        }
    };
    auto state = std::make_shared<State>();
    state->promise.start();
    QFuture<T> future = state->promise.future();
    if (!Hooks::admit()) {
        state->settled = true;
        state->settle(std::move(fallback));
        return future;
    }
    // The timer holds the job weakly: a finished job's result (often a large image) must not
    // live on until its time limit would have run out.
    auto onTimeout = [weak = std::weak_ptr<State>(state), fallback] {
        const std::shared_ptr<State> state = weak.lock();
        if (state && !state->settled.exchange(true)) {
            Hooks::abandoned();
            state->settle(fallback);
        }
    };
    const std::chrono::milliseconds limit = m_timeLimit;
    Hooks::start([state, work = std::move(work), fallback, limit, onTimeout = std::move(onTimeout)]() mutable {
        Hooks::armTimer(limit, std::move(onTimeout));
        T result = fallback;
        try {
            result = work();
        } catch (...) {
            result = fallback;
        }
        if (!state->settled.exchange(true))
            state->settle(std::move(result));
        else
            Hooks::abandonedReturned();
    });
    return future;
}
