#include "platform/runtime_directory.h"

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeDirectory {

void prepare()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // Qt's own fallback folder, made here with the mode Qt checks for, so that it is used silently.
    QByteArray dir("/tmp/runtime-");
    dir += QByteArray::number(static_cast<qulonglong>(::getuid()));
    struct stat info { };
    if (::mkdir(dir.constData(), 0700) != 0) {
        if (::lstat(dir.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            return; // not ours: leave it to Qt, which reports it
        if ((info.st_mode & 0777) != 0700 && ::chmod(dir.constData(), 0700) != 0)
            return;
    }
    qputenv("XDG_RUNTIME_DIR", dir);
}

} // namespace RuntimeDirectory
