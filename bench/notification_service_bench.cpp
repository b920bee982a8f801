// One push onto a full list of 500 notifications, including the rewrite of the stored array in a
// real INI-backed preferences store.
#include "harness/memory_key_value_store.h"
#include "platform/settings_key_value_store.h"
#include "services/app/notification_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Each index gives a different notification: the id pads i to 12 digits, the timestamp steps back
// i seconds, the first boolean is true for every third index, and meta carries i % 7, so the
// stored entries differ slightly from one another.
AppNotification sample(int i)
{
    nlohmann::ordered_json meta;
    meta["flagType"] = "DUPLICATE";
    meta["count"] = i % 7;
    return AppNotification(QStringLiteral("9b2f0c4e-1d7a-4c3b-8e4f-%1").arg(i, 12, 10, QLatin1Char('0')),
        QStringLiteral("🔁 Duplicate Charges Found"),
        QStringLiteral("%1 bills repeat the same amount within three days").arg(i % 7), NotificationChannel::audit,
        NotificationPriority::high, QDateTime::currentDateTime().addSecs(-i), i % 3 == 0, false, meta);
}

void BM_PushWith500Stored(benchmark::State &state)
{
    // QTemporaryDir deletes its folder when the function returns, so each run starts from an empty
    // INI file and leaves nothing behind.
    QTemporaryDir dir;
    auto store = std::make_shared<SettingsKeyValueStore>(dir.filePath(QStringLiteral("prefs.ini")));
    NotificationService service {PrefsService(store)};
    // The list is filled to kMaxNotifications before timing starts, so every timed push lands on a
    // list that is already at the cap.
    for (int i = 0; i < NotificationService::kMaxNotifications; ++i)
        service.push(sample(i));
    // Indices carry on past the warm-up, so each timed push has an id that is not stored yet.
    int next = NotificationService::kMaxNotifications;
    for (auto _ : state)
        service.push(sample(next++));
    // If the list has grown past the cap or shrunk below it after all the pushes, the result is
    // reported as an error rather than as a timing.
    if (service.notifications().size() != NotificationService::kMaxNotifications)
        state.SkipWithError("list is not capped at 500");
    // The size of the value stored under kNotificationsKey after the last push shows how much text
    // each push rewrites.
    state.counters["storedBytes"] = static_cast<double>(store->value(NotificationService::kNotificationsKey)->size());
}
BENCHMARK(BM_PushWith500Stored)->Unit(benchmark::kMillisecond);

// The same push over an in-memory store: the service's own share (list update and JSON encoding).
void BM_PushWith500InMemory(benchmark::State &state)
{
    // The warm-up matches the stored case, so the two timings differ only by the store behind
    // PrefsService.
    NotificationService service {PrefsService(std::make_shared<MemoryKeyValueStore>())};
    for (int i = 0; i < NotificationService::kMaxNotifications; ++i)
        service.push(sample(i));
    int next = NotificationService::kMaxNotifications;
    for (auto _ : state)
        service.push(sample(next++));
}
BENCHMARK(BM_PushWith500InMemory)->Unit(benchmark::kMillisecond);

// The store's share: writing an array of the same size into the INI file.
void BM_StoreWriteOf500(benchmark::State &state)
{
    QTemporaryDir dir;
    auto store = std::make_shared<SettingsKeyValueStore>(dir.filePath(QStringLiteral("prefs.ini")));
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (int i = 0; i < NotificationService::kMaxNotifications; ++i)
        array.push_back(sample(i).toJson());
    // The array is encoded once, outside the loop, so only setValue is timed, writing the same
    // text on every iteration.
    const QString text = QString::fromStdString(array.dump());
    for (auto _ : state)
        store->setValue(NotificationService::kNotificationsKey, text);
}
BENCHMARK(BM_StoreWriteOf500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before any benchmark runs and lives until main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
