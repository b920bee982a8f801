#include "platform/child_process_lifetime.h"

#include <QProcess>

#include <windows.h>

namespace {
// One job for the program's lifetime: when the program ends, its handle closes and Windows ends
// every process in the job.
HANDLE killOnCloseJob()
{
    static const HANDLE job = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info {};
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (h)
            SetInformationJobObject(h, JobObjectExtendedLimitInformation, &info, sizeof(info));
        return h;
    }();
    return job;
}
} // namespace

void ChildProcessLifetime::tieToParent(QProcess &process)
{
    QObject::connect(&process, &QProcess::started, &process, [&process] {
        if (HANDLE job = killOnCloseJob())
            AssignProcessToJobObject(job, process.processInformation()->hProcess);
    });
}
