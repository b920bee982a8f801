// The notification centre reading its stored list at start-up.
#include "platform/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/app/prefs_service.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The raw input is stored, in memory, under the key the service reads its list from.
    auto store = std::make_shared<MemoryKeyValueStore>();
    store->setValue(NotificationService::kNotificationsKey,
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    NotificationService service {PrefsService(store)};
    // Whatever the stored text, loading must not crash and must keep the list within
    // kMaxNotifications.
    service.initialize();
    if (service.notifications().size() > NotificationService::kMaxNotifications)
        __builtin_trap();
    return 0;
}
