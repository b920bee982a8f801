#include "platform/child_process_lifetime.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void ChildProcessLifetime::tieToParent(QProcess &process)
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls. The kernel sends
    // SIGKILL when the forking thread ends; QProcess forks on the thread that owns it, which
    // lives as long as the program.
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the prctl took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}
