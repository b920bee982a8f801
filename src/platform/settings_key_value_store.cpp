#include "platform/settings_key_value_store.h"

#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace {
// Preferences are kept as one JSON object of texts. QSettings' INI writer escapes long values
// slowly (about 8 ms for the 150 KB notification list on every save); JSON writes the same in
// well under a millisecond, and QSettings still does the locking and the atomic file replacement.
bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject obj;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        obj.insert(it.key(), it.value().toString());
    const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    return device.write(bytes) == bytes.size();
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}
} // namespace

SettingsKeyValueStore::SettingsKeyValueStore()
    : m_settings(std::make_unique<QSettings>(
        jsonFormat(), QSettings::UserScope, QStringLiteral("Tallywick"), QStringLiteral("Tallywick"))),
      m_seen(currentStamp())
{
}

SettingsKeyValueStore::SettingsKeyValueStore(const QString &path)
    : m_settings(std::make_unique<QSettings>(path, jsonFormat())), m_seen(currentStamp())
{
}

SettingsKeyValueStore::FileStamp SettingsKeyValueStore::currentStamp() const
{
    const QFileInfo file(m_settings->fileName());
    if (!file.exists())
        return {};
    return FileStamp {file.lastModified().toMSecsSinceEpoch(), file.size()};
}

bool SettingsKeyValueStore::reloadIfChanged()
{
    QMutexLocker lock(&m_mutex);
    // A look at the file's time and size: the file is read only when another process wrote it.
    const FileStamp now = currentStamp();
    if (now == m_seen)
        return false;
    m_settings->sync();
    m_seen = currentStamp();
    return true;
}

std::optional<QString> SettingsKeyValueStore::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool SettingsKeyValueStore::setValue(const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, value);
    m_settings->sync();
    m_seen = currentStamp(); // this process's own write is no change from elsewhere
    return m_settings->status() == QSettings::NoError;
}

bool SettingsKeyValueStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_settings->remove(key);
    m_settings->sync();
    m_seen = currentStamp();
    return m_settings->status() == QSettings::NoError;
}
