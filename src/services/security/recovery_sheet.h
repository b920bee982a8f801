#pragma once

#include <QDate>
#include <QString>

/// A one-page PDF to print and keep: the recovery code of the database key, what it is for and
/// how to use it. Writes off the user-interface thread are the caller's business (it is quick).
namespace RecoverySheet {
/// Writes the sheet to `path` (replacing it only when complete); throws AppException.
void write(const QString &path, const QString &code, const QString &databasePath, const QDate &made);
} // namespace RecoverySheet
