/*
 * Creates and restricts folders (0700) and files (0600) so that only the owning user can reach
 * them. It also checks whether group or others hold any permission bit, and renames without
 * overwriting an existing target.
 */
#include "platform/file_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

bool FilePermissions::makePrivateDir(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    // The missing components, outermost first; only these are ours to restrict.
    QStringList missing;
    // Walks up to the first existing ancestor. For example, for /home/u/a/b with only /home/u
    // present, missing becomes [/home/u/a, /home/u/a/b]. The root check stops where a path is its
    // own parent.
    for (QString p = clean; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (p == QFileInfo(p).path())
            break;
    }
    for (const QString &dir : std::as_const(missing)) {
        const QByteArray native = QFile::encodeName(dir);
        // EEXIST is tolerated when another process made the folder first. chmod then sets 0700
        // whatever the umask took from mkdir's mode.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        ::chmod(native.constData(), 0700);
    }
    return QFileInfo(clean).isDir();
}

void FilePermissions::restrictDir(const QString &path)
{
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

void FilePermissions::restrictFile(const QString &path)
{
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

bool FilePermissions::createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL creates the file with its mode in one step; an existing file counts as success but
    // keeps its own mode.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

bool FilePermissions::isOpenToOthers(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // 077 covers every group and other bit; a path that cannot be stat'ed counts as not open.
    return (st.st_mode & 077) != 0;
}

bool FilePermissions::renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these errors mean the kernel or file system lacks the flag; any other error, such as
    // EEXIST, is a real failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name just the same.
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
    ::unlink(src.constData());
    return true;
}
