/*
 * Maps named preferences onto a shared KeyValueStore and keeps booleans as the strings "true" and
 * "false". Copies of a PrefsService hold the same store through the shared pointer, so every
 * service built from one sees the others' writes.
 */
#include "services/app/prefs_service.h"

PrefsService::PrefsService() : m_store(KeyValueStore::defaultStore())
{
}

PrefsService::PrefsService(std::shared_ptr<KeyValueStore> store) : m_store(std::move(store))
{
}

std::optional<QString> PrefsService::getRootDirOverride() const
{
    return m_store->value(kRootDirOverride);
}

bool PrefsService::setRootDirOverride(const QString &path)
{
    return m_store->setValue(kRootDirOverride, path);
}

bool PrefsService::clearRootDirOverride()
{
    return m_store->remove(kRootDirOverride);
}

std::optional<QString> PrefsService::getTesseractPath() const
{
    return m_store->value(kTesseractPath);
}

bool PrefsService::getAlwaysUseOcr() const
{
    // An absent or unreadable value counts as off.
    return getBool(kAlwaysUseOcr).value_or(false);
}

bool PrefsService::setAlwaysUseOcr(bool on)
{
    return setBool(kAlwaysUseOcr, on);
}

std::optional<QString> PrefsService::getString(const QString &key) const
{
    return m_store->value(key);
}

bool PrefsService::setString(const QString &key, const QString &value)
{
    return m_store->setValue(key, value);
}

// Any other text, even a different case such as "True", reads as absent, so callers' value_or
// defaults apply.
std::optional<bool> PrefsService::getBool(const QString &key) const
{
    const auto v = m_store->value(key);
    if (!v)
        return std::nullopt;
    if (*v == QLatin1String("true"))
        return true;
    if (*v == QLatin1String("false"))
        return false;
    return std::nullopt;
}

bool PrefsService::setBool(const QString &key, bool value)
{
    return m_store->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool PrefsService::remove(const QString &key)
{
    return m_store->remove(key);
}

// Whether the store changed is decided entirely by the store itself.
bool PrefsService::reloadIfChanged()
{
    return m_store->reloadIfChanged();
}
