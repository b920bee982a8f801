#pragma once

// QCoro::waitFor never returns when the awaited task throws after it has suspended; these
// helpers carry the exception out instead.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace task_wait_detail {
template <typename T>
QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr *error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
        co_return std::nullopt;
    }
}
inline QCoro::Task<bool> captureVoid(QCoro::Task<void> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
} // namespace task_wait_detail

/// Runs a task to its end and returns its result or rethrows its exception.
template <typename T>
T waitForTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(task_wait_detail::captureVoid(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result = QCoro::waitFor(task_wait_detail::capture(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}
