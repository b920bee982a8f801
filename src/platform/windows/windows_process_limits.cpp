#include "platform/process_limits.h"

// The parent process ends the worker on its time limit; Windows job objects would be the place
// for a memory cap.
bool ProcessLimits::limitMemory(qint64)
{
    return false;
}
bool ProcessLimits::limitCpuSeconds(int)
{
    return false;
}
bool ProcessLimits::endWithParent()
{
    return false;
}
