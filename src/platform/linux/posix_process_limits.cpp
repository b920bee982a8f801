#include "platform/process_limits.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
bool lowerLimit(int resource, rlim_t value)
{
    struct rlimit current = {};
    if (::getrlimit(resource, &current) != 0)
        return false;
    // Never above a limit somebody before us has set.
    if (current.rlim_max != RLIM_INFINITY && value > current.rlim_max)
        value = current.rlim_max;
    const struct rlimit next = {value, value};
    return ::setrlimit(resource, &next) == 0;
}
} // namespace

bool ProcessLimits::limitMemory(qint64 bytes)
{
    return bytes > 0 && lowerLimit(RLIMIT_AS, rlim_t(bytes));
}

bool ProcessLimits::limitCpuSeconds(int seconds)
{
    return seconds > 0 && lowerLimit(RLIMIT_CPU, rlim_t(seconds));
}

bool ProcessLimits::endWithParent()
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // The parent may have gone before the request took effect.
    return ::getppid() != 1;
}
