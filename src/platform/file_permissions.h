#pragma once

#include <QString>

/// Keeps the vault private to its user: folders 0700 and files 0600 on POSIX whatever the umask.
/// On Windows the user's profile folders already carry per-user access rules; these do nothing.
namespace FilePermissions {
/// Creates the folder with its missing parents; every folder created here is made private.
/// Returns false when the folder could not be created.
bool makePrivateDir(const QString &path);
/// Makes an existing folder private.
void restrictDir(const QString &path);
/// Makes an existing file readable and writable by its owner only.
void restrictFile(const QString &path);
/// Creates an empty file readable and writable by its owner only, unless it exists already.
bool createPrivateFile(const QString &path);
/// Whether the file or folder can be read by anyone but its owner (always false on Windows).
bool isOpenToOthers(const QString &path);
/// Renames `from` to `to` only when nothing exists at `to`, in one step, so a concurrent writer of
/// the same name is never replaced. False when `to` exists or the rename failed.
bool renameNoReplace(const QString &from, const QString &to);
} // namespace FilePermissions
