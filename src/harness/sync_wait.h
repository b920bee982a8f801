#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <stdexcept>

namespace SyncWait {
namespace detail {
template <typename T>
QCoro::Task<void> drive(
    QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

// The loop also ends when the application quits; a task left running then has no result to give.
inline void requireDone(bool done)
{
    if (!done)
        throw std::logic_error("syncWait: the event loop stopped before the task finished");
}
} // namespace detail
} // namespace SyncWait

/// Runs a task to completion in a nested event loop and returns its result or rethrows its
/// exception. (QCoro::waitFor never returns when the task throws.) For the command-line tool,
/// tests and benchmarks only; the window never blocks on a task.
template <typename T> T syncWait(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto driver = SyncWait::detail::driveVoid(std::move(task), &error, &done, &loop);
        if (!done)
            loop.exec();
        SyncWait::detail::requireDone(done);
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto driver = SyncWait::detail::drive<T>(std::move(task), &result, &error, &done, &loop);
        if (!done)
            loop.exec();
        SyncWait::detail::requireDone(done);
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}
