#pragma once

#include "harness/sync_wait.h"

/// Runs a task to its end and returns its result or rethrows its exception.
template <typename T> T waitForTask(QCoro::Task<T> task)
{
    return syncWait(std::move(task));
}
