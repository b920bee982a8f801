#pragma once

#include <QString>

#include <memory>
#include <optional>

/// The platform's key/value preferences store. Text values only.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<QString> value(const QString &key) const = 0;
    /// Returns whether the store accepted the write.
    virtual bool setValue(const QString &key, const QString &value) = 0;
    /// Returns whether the store accepted the removal.
    virtual bool remove(const QString &key) = 0;
    /// Reads the store again when another process changed it since this one last read or wrote
    /// it; returns whether it did. A store no other process shares never changes underneath.
    virtual bool reloadIfChanged() { return false; }

    /// The process-wide store (QSettings-backed unless replaced).
    static std::shared_ptr<KeyValueStore> defaultStore();
    /// Replaces the process-wide store; tests use an in-memory one. Pass nullptr to restore.
    static void setDefaultStore(std::shared_ptr<KeyValueStore> store);
};
