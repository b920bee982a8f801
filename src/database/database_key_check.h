#pragma once

#include <QString>
#include <QStringList>

/// Whether a key opens an existing database file, tried on a connection of its own before the
/// key is stored anywhere (a recovery code may belong to another vault's database).
namespace DatabaseKeyCheck {
/// Reads the schema with the key; writes nothing to the database. False when it cannot be read.
bool opens(const QStringList &engineCandidates, const QString &path, const QString &key);
} // namespace DatabaseKeyCheck
