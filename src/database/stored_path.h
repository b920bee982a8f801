#pragma once

#include <QString>

#include <functional>

/// Document paths as the store keeps them: relative to the vault root (the folder that holds the
/// database), so that a vault moved, renamed or restored elsewhere still finds its files. Paths
/// outside the vault and virtual paths ("batch://...") are kept as they are.
namespace StoredPath {

/// The stored form of `path`: relative with "/" separators when it lies inside `root`.
QString toStored(const QString &root, const QString &path);
/// The absolute path of a stored path; absolute and virtual paths come back unchanged.
QString toAbsolute(const QString &root, const QString &stored);
/// Whether a stored path is relative to the vault root.
bool isRelative(const QString &stored);

/// A flag's details JSON with the file paths it names (related files, the bill's and the EOBs'
/// files) in stored form, or made absolute again. Other text, and JSON that is not an object,
/// comes back unchanged.
QString detailsToStored(const QString &root, const QString &detailsJson);
QString detailsToAbsolute(const QString &root, const QString &detailsJson);
/// The details JSON with `map` applied to each file path it names.
QString mapDetailsPaths(const QString &detailsJson, const std::function<QString(const QString &)> &map);

} // namespace StoredPath
