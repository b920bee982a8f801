#pragma once

#include <QString>

/// Makes an empty vault in `root` as the tool would: the database, keyed through the session's
/// system credential store, so that the tool run afterwards opens it. Returns false (with the
/// reason in `error`) when it could not.
bool makeKeyringVault(const QString &root, QString *error = nullptr);
