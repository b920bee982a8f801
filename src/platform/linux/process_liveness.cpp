#include "platform/process_liveness.h"

#include <cerrno>
#include <csignal>

bool ProcessLiveness::isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 only checks: EPERM means the process exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
