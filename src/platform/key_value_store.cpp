/*
 * Keeps one process-wide KeyValueStore behind a mutex and creates a SettingsKeyValueStore on first
 * request. After setDefaultStore(nullptr), the next defaultStore() call creates a fresh one.
 */
#include "platform/key_value_store.h"

#include "platform/settings_key_value_store.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
std::shared_ptr<KeyValueStore> g_store;
} // namespace

std::shared_ptr<KeyValueStore> KeyValueStore::defaultStore()
{
    QMutexLocker lock(&g_mutex);
    if (!g_store)
        g_store = std::make_shared<SettingsKeyValueStore>();
    return g_store;
}

void KeyValueStore::setDefaultStore(std::shared_ptr<KeyValueStore> store)
{
    QMutexLocker lock(&g_mutex);
    g_store = std::move(store);
}
