/*
 * Asks Windows whether a process id is live; a process this user may not open still counts as
 * running.
 */
#include "platform/process_liveness.h"

#include <windows.h>

bool ProcessLiveness::isRunning(qint64 pid)
{
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}
