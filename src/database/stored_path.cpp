#include "database/stored_path.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace StoredPath {
namespace {

bool isVirtual(const QString &path)
{
    return path.contains(QLatin1String("://"));
}

// Drive letters and UNC names count as absolute on every system: a database may come from another.
bool isAbsolute(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return true;
    return path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':');
}

std::optional<QString> belowPrefix(const QString &clean, const QString &root)
{
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (clean.startsWith(prefix) && clean.size() > prefix.size())
        return clean.mid(prefix.size());
    return std::nullopt;
}

// Inside `root` (also through the root's real location when it is reached over a link): the part
// below it, else none. The real location is looked up only for paths not below the root as named.
std::optional<QString> below(const QString &root, const QString &path)
{
    if (root.isEmpty() || !isAbsolute(path))
        return std::nullopt;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QString named = QDir::cleanPath(root);
    if (std::optional<QString> part = belowPrefix(clean, named))
        return part;
    const QString canonical = QFileInfo(root).canonicalFilePath();
    if (canonical.isEmpty() || canonical == named)
        return std::nullopt;
    return belowPrefix(clean, canonical);
}

// The keys of a flag's details that hold file paths: a text or an array of texts.
constexpr const char *kPathKeys[] = {"relatedFilePaths", "eobFiles", "eobFile", "billFile"};

} // namespace

QString mapDetailsPaths(const QString &detailsJson, const std::function<QString(const QString &)> &map)
{
    bool mentions = false;
    for (const char *key : kPathKeys)
        mentions = mentions || detailsJson.contains(QLatin1String(key));
    if (!mentions)
        return detailsJson;
    const QByteArray utf8 = detailsJson.toUtf8();
    auto json = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (!json.is_object())
        return detailsJson;
    const auto mapped = [&map](nlohmann::ordered_json &value) {
        if (value.is_string())
            value = map(QString::fromStdString(value.get<std::string>())).toStdString();
    };
    for (const char *key : kPathKeys) {
        const auto it = json.find(key);
        if (it == json.end())
            continue;
        if (it->is_array()) {
            for (auto &element : *it)
                mapped(element);
        } else {
            mapped(*it);
        }
    }
    return QString::fromStdString(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QString toStored(const QString &root, const QString &path)
{
    if (isVirtual(path))
        return path;
    return below(root, path).value_or(path);
}

QString toAbsolute(const QString &root, const QString &stored)
{
    if (root.isEmpty() || !isRelative(stored))
        return stored;
    return QDir::cleanPath(root + QLatin1Char('/') + stored);
}

bool isRelative(const QString &stored)
{
    return !stored.isEmpty() && !isVirtual(stored) && !isAbsolute(stored);
}

QString detailsToStored(const QString &root, const QString &detailsJson)
{
    return mapDetailsPaths(detailsJson, [&root](const QString &p) { return toStored(root, p); });
}

QString detailsToAbsolute(const QString &root, const QString &detailsJson)
{
    return mapDetailsPaths(detailsJson, [&root](const QString &p) { return toAbsolute(root, p); });
}

} // namespace StoredPath
