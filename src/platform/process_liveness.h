#pragma once

#include <QtGlobal>

/// Whether a process id still names a running process.
namespace ProcessLiveness {
bool isRunning(qint64 pid);
} // namespace ProcessLiveness
