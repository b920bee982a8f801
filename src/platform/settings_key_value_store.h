#pragma once

#include "platform/key_value_store.h"

#include <QMutex>
#include <QSettings>

/// KeyValueStore over QSettings, in the user's configuration folder (Tallywick/Tallywick.json).
class SettingsKeyValueStore : public KeyValueStore {
public:
    SettingsKeyValueStore();
    /// A store kept in the file at the given path (used by tests and tools).
    explicit SettingsKeyValueStore(const QString &path);

    std::optional<QString> value(const QString &key) const override;
    bool setValue(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
    bool reloadIfChanged() override;

private:
    /// What the file looked like when this store last read or wrote it.
    struct FileStamp {
        qint64 modifiedMs = -1;
        qint64 size = -1;
        bool operator==(const FileStamp &) const = default;
    };
    FileStamp currentStamp() const;

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    FileStamp m_seen;
};
