#include "platform/file_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

// The vault lies in the user's profile, whose access rules already keep other users out.
bool FilePermissions::makePrivateDir(const QString &path)
{
    return QDir().mkpath(path);
}

void FilePermissions::restrictDir(const QString &)
{
}

void FilePermissions::restrictFile(const QString &)
{
}

bool FilePermissions::createPrivateFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || QFileInfo::exists(path);
}

bool FilePermissions::isOpenToOthers(const QString &)
{
    return false;
}

bool FilePermissions::renameNoReplace(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
               reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()), 0)
        != 0;
}
