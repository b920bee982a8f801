/*
 * Stores string values in a hash guarded by one mutex, so each accessor can be called from any
 * thread. setFailWrites makes setValue and remove return false without changing anything.
 */
#pragma once

#include "platform/key_value_store.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

/// In-memory KeyValueStore; writes can be made to fail (for tests and tools).
class MemoryKeyValueStore : public KeyValueStore {
public:
    std::optional<QString> value(const QString &key) const override
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }
    bool setValue(const QString &key, const QString &value) override
    {
        QMutexLocker lock(&m_mutex);
        // The count rises before the failure check, so a refused write still adds to writeCount.
        ++m_writes;
        if (m_failWrites)
            return false;
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        // Removals never add to writeCount, and removing a key that is absent still returns true.
        QMutexLocker lock(&m_mutex);
        if (m_failWrites)
            return false;
        m_values.remove(key);
        return true;
    }
    void setFailWrites(bool fail)
    {
        QMutexLocker lock(&m_mutex);
        m_failWrites = fail;
    }
    int writeCount() const
    {
        QMutexLocker lock(&m_mutex);
        return m_writes;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;
    bool m_failWrites = false;
    int m_writes = 0;
};
