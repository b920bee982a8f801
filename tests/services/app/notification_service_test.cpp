/*
 * Exercises NotificationService, which keeps a newest-first list of AppNotification entries capped
 * at 500. It saves that list as a JSON array under kNotificationsKey and a silent-mode flag under
 * kSilentModeKey. It emits changed after changes and toastStream for notifications that should pop
 * up. Each test builds a service over a shared in-memory store, with the clock fixed at kNow. A
 * service made later over the same store loads what earlier ones saved, and DebugLog::Capture
 * collects the load and save errors the service logs.
 */
#include "services/app/notification_service.h"

#include "base/debug_log.h"
#include "harness/memory_key_value_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUuid>

namespace {

// The fixed clock value has milliseconds, so timestamp formatting and rounding can be checked
// exactly.
const QDateTime kNow(QDate(2024, 3, 7), QTime(10, 11, 12, 345));

// Builds an audit-channel notification whose title and message derive from its id, timestamped
// minutesAgo minutes before kNow.
AppNotification makeNotification(
    const QString &id, NotificationPriority priority = NotificationPriority::normal, int minutesAgo = 0)
{
    return AppNotification(id, QStringLiteral("Title ") + id, QStringLiteral("Message ") + id,
        NotificationChannel::audit, priority, kNow.addSecs(-60 * minutesAgo));
}

// Collects ids in list order so a whole list compares in one check.
QStringList ids(const QList<AppNotification> &list)
{
    QStringList out;
    for (const auto &n : list)
        out << n.id();
    return out;
}

// Parses the JSON array the service last saved; a missing value fails the test.
nlohmann::ordered_json storedArray(const MemoryKeyValueStore &store)
{
    const auto text = store.value(NotificationService::kNotificationsKey);
    EXPECT_TRUE(text.has_value());
    return nlohmann::ordered_json::parse(text.value_or(QString()).toStdString());
}

class NotificationServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<NotificationService> makeService()
    {
        // The lambda fixes the service's clock at kNow; the PrefsService shares the fixture's
        // store, so services made one after another see each other's saves.
        return std::make_unique<NotificationService>(PrefsService(store), [] { return kNow; });
    }
    void storeRaw(const std::string &json)
    {
        // Writes the stored text directly, bypassing the service, so loading can be tested on
        // hand-made or broken JSON.
        store->setValue(NotificationService::kNotificationsKey, QString::fromStdString(json));
    }

    std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
};

TEST_F(NotificationServiceTest, JsonFormKeepsKeyOrderAndTimestampForm)
{
    nlohmann::ordered_json meta;
    meta["flagType"] = "DUPLICATE";
    meta["count"] = 3;
    const AppNotification n(QStringLiteral("a1"), QStringLiteral("T"), QStringLiteral("M"), NotificationChannel::flags,
        NotificationPriority::high, kNow, false, false, meta);
    // Keys come out in a fixed order, and the timestamp has three millisecond digits and no zone
    // suffix. Meta keeps its own key order and is null when a notification has none.
    EXPECT_EQ(n.toJson().dump(),
        R"({"id":"a1","title":"T","message":"M","channel":"flags","priority":"high",)"
        R"("timestamp":"2024-03-07T10:11:12.345","read":false,"persistent":false,)"
        R"("meta":{"flagType":"DUPLICATE","count":3}})");
    EXPECT_EQ(makeNotification(QStringLiteral("b")).toJson()["meta"], nullptr);

    // Microsecond digits still read back, rounded to the millisecond.
    auto json = n.toJson();
    // Six fraction digits, .345678, round to .346, one millisecond past kNow.
    json["timestamp"] = "2024-03-07T10:11:12.345678";
    EXPECT_EQ(AppNotification::fromJson(json).timestamp(), kNow.addMSecs(1));
    EXPECT_EQ(AppNotification::fromJson(n.toJson()), n);
}

TEST_F(NotificationServiceTest, The501stPushDropsTheOldestAndStores500)
{
    auto service = makeService();
    for (int i = 0; i < 501; ++i)
        service->push(makeNotification(QString::number(i)));

    // Each push goes first, so after 501 pushes the newest, 500, leads, and the oldest, 0, has
    // been dropped to keep 500; the saved array has the same order.
    const auto list = service->notifications();
    ASSERT_EQ(list.size(), 500);
    EXPECT_EQ(list.first().id(), QStringLiteral("500"));
    EXPECT_EQ(list.last().id(), QStringLiteral("1"));
    const auto stored = storedArray(*store);
    ASSERT_EQ(stored.size(), 500u);
    EXPECT_EQ(stored.front()["id"], "500");
    EXPECT_EQ(stored.back()["id"], "1");
}

TEST_F(NotificationServiceTest, SilentModeListsButToastsOnlyCritical)
{
    auto service = makeService();
    service->toggleSilentMode();
    ASSERT_TRUE(service->silentMode());
    // With silent mode on, only critical notifications toast, though every push still lands in the
    // list unread.
    QSignalSpy toasts(service.get(), &NotificationService::toastStream);

    service->push(makeNotification(QStringLiteral("quiet"), NotificationPriority::high));
    EXPECT_EQ(toasts.count(), 0);
    EXPECT_EQ(service->unreadCount(), 1);
    EXPECT_EQ(ids(service->unreadNotifications()), QStringList {QStringLiteral("quiet")});

    service->push(makeNotification(QStringLiteral("loud"), NotificationPriority::critical));
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).value<AppNotification>().id(), QStringLiteral("loud"));
    EXPECT_EQ(service->unreadCount(), 2);

    service->toggleSilentMode();
    service->push(makeNotification(QStringLiteral("again"), NotificationPriority::low));
    // With silent mode off again, even a low-priority push toasts.
    EXPECT_EQ(toasts.count(), 2);

    // No replay: a listener that subscribes late sees nothing of what went before.
    QSignalSpy late(service.get(), &NotificationService::toastStream);
    EXPECT_EQ(late.count(), 0);
}

TEST_F(NotificationServiceTest, PushGroupedPutsSummaryFirstAndItemsReadInReverse)
{
    auto service = makeService();
    service->push(makeNotification(QStringLiteral("old")));
    const int unreadBefore = service->unreadCount();
    const int writesBefore = store->writeCount();
    QSignalSpy changed(service.get(), &NotificationService::changed);
    QSignalSpy toasts(service.get(), &NotificationService::toastStream);

    // Items come after the summary in reverse of the given order and already read, so only the
    // summary adds to the unread count. The whole group costs one changed signal, one toast and
    // one store write.
    service->pushGrouped({makeNotification(QStringLiteral("i1")), makeNotification(QStringLiteral("i2")),
                             makeNotification(QStringLiteral("i3"))},
        makeNotification(QStringLiteral("summary")));

    const auto list = service->notifications();
    EXPECT_EQ(ids(list),
        (QStringList {QStringLiteral("summary"), QStringLiteral("i3"), QStringLiteral("i2"), QStringLiteral("i1"),
            QStringLiteral("old")}));
    EXPECT_FALSE(list[0].read());
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(list[i].read()) << i;
    EXPECT_EQ(service->unreadCount(), unreadBefore + 1);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts.at(0).at(0).value<AppNotification>().id(), QStringLiteral("summary"));
    EXPECT_EQ(store->writeCount(), writesBefore + 1);
    EXPECT_EQ(storedArray(*store).size(), 5u);
}

TEST_F(NotificationServiceTest, PushGroupedStillCapsAt500)
{
    auto service = makeService();
    for (int i = 0; i < 499; ++i)
        service->push(makeNotification(QString::number(i)));
    // 499 entries plus two items and a summary make 502, so the two oldest, 0 and 1, go and 2
    // becomes the last entry.
    service->pushGrouped({makeNotification(QStringLiteral("i1")), makeNotification(QStringLiteral("i2"))},
        makeNotification(QStringLiteral("summary")));
    const auto list = service->notifications();
    ASSERT_EQ(list.size(), 500);
    EXPECT_EQ(list.first().id(), QStringLiteral("summary"));
    EXPECT_EQ(list.last().id(), QStringLiteral("2"));
}

TEST_F(NotificationServiceTest, MarkAsReadChangesOnlyAKnownId)
{
    auto service = makeService();
    service->push(makeNotification(QStringLiteral("a")));
    service->push(makeNotification(QStringLiteral("b")));
    const auto storedBefore = store->value(NotificationService::kNotificationsKey);
    const int writesBefore = store->writeCount();
    QSignalSpy changed(service.get(), &NotificationService::changed);

    // The miss is found before any save, so the stored text and the write count stay exactly as
    // they were.
    service->markAsRead(QStringLiteral("nope"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store->writeCount(), writesBefore);
    EXPECT_EQ(store->value(NotificationService::kNotificationsKey), storedBefore);
    EXPECT_EQ(service->unreadCount(), 2);

    service->markAsRead(QStringLiteral("a"));
    EXPECT_EQ(changed.count(), 1);
    // Marking read keeps the entry in place, and the flag is saved at the same index.
    EXPECT_EQ(ids(service->notifications()), (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_TRUE(service->notifications()[1].read());
    EXPECT_EQ(storedArray(*store)[1]["read"], true);
    EXPECT_EQ(ids(service->unreadNotifications()), QStringList {QStringLiteral("b")});
}

TEST_F(NotificationServiceTest, MarkAllAsReadAndClearAllSaveAndNotifyOnce)
{
    auto service = makeService();
    service->push(makeNotification(QStringLiteral("a")));
    service->push(makeNotification(QStringLiteral("b")));
    QSignalSpy changed(service.get(), &NotificationService::changed);

    service->markAllAsRead();
    EXPECT_EQ(service->unreadCount(), 0);
    EXPECT_EQ(changed.count(), 1);
    for (const auto &entry : storedArray(*store))
        EXPECT_EQ(entry["read"], true);

    // Nothing left unread: still saved and announced.
    const int writesBefore = store->writeCount();
    service->markAllAsRead();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store->writeCount(), writesBefore + 1);

    service->clearAll();
    EXPECT_TRUE(service->notifications().isEmpty());
    EXPECT_EQ(changed.count(), 3);
    // clearAll saves an empty array rather than removing the key.
    EXPECT_EQ(store->value(NotificationService::kNotificationsKey), QStringLiteral("[]"));
}

TEST_F(NotificationServiceTest, PushUploadAndParsingCompleteTexts)
{
    struct Case {
        int count;
        QString title;
        QString message;
    };
    // Counts 0 and 1 share one title, and 2 upward share the other. Only a count of 1 gets the
    // singular message, so 0 reads as 0 files.
    const Case cases[] = {
        {0, QStringLiteral("📤✔️ Upload & Parsing Complete"), QStringLiteral("0 files processed successfully")},
        {1, QStringLiteral("📤✔️ Upload & Parsing Complete"), QStringLiteral("File processed successfully")},
        {2, QStringLiteral("🗂️📤 Upload & Parsing Complete"), QStringLiteral("2 files processed successfully")},
        {17, QStringLiteral("🗂️📤 Upload & Parsing Complete"),
            QStringLiteral("17 files processed successfully")},
    };
    for (const auto &c : cases) {
        store = std::make_shared<MemoryKeyValueStore>(); // a service loads what an earlier one stored
        auto service = makeService();
        QSignalSpy toasts(service.get(), &NotificationService::toastStream);
        service->pushUploadAndParsingComplete(c.count);
        ASSERT_EQ(service->notifications().size(), 1);
        const auto n = service->notifications().first();
        EXPECT_EQ(n.title(), c.title) << c.count;
        EXPECT_EQ(n.message(), c.message) << c.count;
        EXPECT_EQ(n.channel(), NotificationChannel::uploads);
        EXPECT_EQ(n.priority(), NotificationPriority::normal);
        EXPECT_EQ(n.timestamp(), kNow);
        EXPECT_FALSE(n.read());
        EXPECT_FALSE(n.persistent());
        EXPECT_FALSE(n.meta().has_value());
        // The id is a fresh random UUID, and the timestamp comes from the injected clock.
        const QUuid uuid(n.id());
        EXPECT_FALSE(uuid.isNull());
        EXPECT_EQ(uuid.version(), QUuid::Random);
        EXPECT_EQ(toasts.count(), 1);
    }
}

TEST_F(NotificationServiceTest, StateSurvivesARestartAndLoadingDoesNotNotify)
{
    {
        auto service = makeService();
        nlohmann::ordered_json meta;
        meta["flagType"] = "MISSING_EOB";
        meta["count"] = 2;
        service->push(AppNotification(QStringLiteral("m"), QStringLiteral("T"), QStringLiteral("M"),
            NotificationChannel::audit, NotificationPriority::critical, kNow.addDays(-3), false, true, meta));
        service->push(makeNotification(QStringLiteral("n")));
        service->markAsRead(QStringLiteral("n"));
        service->toggleSilentMode();
    }
    auto restarted = makeService();
    QSignalSpy changed(restarted.get(), &NotificationService::changed);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(restarted->silentMode());
    // Everything comes back from the store: order, read flags, silent mode, and the critical
    // entry's persistent flag, its timestamp three days back and its meta with key order intact.
    ASSERT_EQ(ids(restarted->notifications()), (QStringList {QStringLiteral("n"), QStringLiteral("m")}));
    const auto m = restarted->notifications()[1];
    EXPECT_TRUE(m.persistent());
    EXPECT_EQ(m.priority(), NotificationPriority::critical);
    EXPECT_EQ(m.timestamp(), kNow.addDays(-3));
    ASSERT_TRUE(m.meta().has_value());
    EXPECT_EQ(m.meta()->dump(), R"({"flagType":"MISSING_EOB","count":2})");
    EXPECT_TRUE(restarted->notifications()[0].read());
    EXPECT_EQ(restarted->unreadCount(), 1);
}

TEST_F(NotificationServiceTest, UnknownChannelOrPriorityNamesFallBack)
{
    struct Case {
        const char *entryTail; // after the required fields
        NotificationChannel channel;
        NotificationPriority priority;
    };
    // An unknown channel name falls back to system and an unknown priority to normal, as do a
    // missing field, a number or null. None of these counts as a load error, and absent read,
    // persistent and meta default to false, false and none.
    const Case cases[] = {
        {R"("channel":"exports","priority":"urgent")", NotificationChannel::exports, NotificationPriority::normal},
        {R"("channel":"marketing","priority":"high")", NotificationChannel::system, NotificationPriority::high},
        {R"("priority":"low")", NotificationChannel::system, NotificationPriority::low},
        {R"("channel":"alerts")", NotificationChannel::alerts, NotificationPriority::normal},
        {R"("channel":7,"priority":null)", NotificationChannel::system, NotificationPriority::normal},
    };
    for (const auto &c : cases) {
        // Each entry has only the required id, title, message and timestamp, plus the tail under
        // test.
        storeRaw(std::string(R"([{"id":"x","title":"t","message":"m","timestamp":"2024-03-07T10:11:12.000",)")
            + c.entryTail + "}]");
        DebugLog::Capture cap;
        auto service = makeService();
        ASSERT_EQ(service->notifications().size(), 1) << c.entryTail;
        const auto n = service->notifications().first();
        EXPECT_EQ(n.channel(), c.channel) << c.entryTail;
        EXPECT_EQ(n.priority(), c.priority) << c.entryTail;
        EXPECT_FALSE(n.read());
        EXPECT_FALSE(n.persistent());
        EXPECT_FALSE(n.meta().has_value());
        EXPECT_TRUE(cap.linesStartingWith(QStringLiteral("Error loading")).isEmpty());
    }
}

TEST_F(NotificationServiceTest, BadStoredEntryKeepsTheOnesBeforeItAndSilentModeDefault)
{
    const std::string good1 = R"({"id":"1","title":"t","message":"m","timestamp":"2024-03-07T10:00:00.000"})";
    const std::string good2 = R"({"id":"2","title":"t","message":"m","timestamp":"2024-03-06T10:00:00.000"})";
    const std::string good3 = R"({"id":"3","title":"t","message":"m","timestamp":"2024-03-05T10:00:00.000"})";
    struct Case {
        std::string bad;
        QString errorPart;
    };
    // Each bad entry lacks a required field, has a wrong type or holds an unparsable timestamp;
    // the logged error names the field or quotes the bad text.
    const Case cases[] = {
        {R"({"id":"x","message":"m","timestamp":"2024-03-07T10:00:00.000"})", QStringLiteral("\"title\"")},
        {R"({"id":"x","title":"t","message":"m"})", QStringLiteral("\"timestamp\"")},
        {R"({"id":5,"title":"t","message":"m","timestamp":"2024-03-07T10:00:00.000"})", QStringLiteral("\"id\"")},
        {R"({"id":"x","title":"t","message":"m","timestamp":"yesterday"})", QStringLiteral("yesterday")},
    };
    for (const auto &c : cases) {
        storeRaw("[" + good1 + "," + good2 + "," + c.bad + "," + good3 + "]");
        store->setValue(NotificationService::kSilentModeKey, QStringLiteral("true"));
        DebugLog::Capture cap;
        auto service = makeService();
        // Loading stops at the bad entry. Entries 1 and 2 are kept, while the bad one and 3 after
        // it are not, and the silent-mode true written above is not applied.
        EXPECT_EQ(ids(service->notifications()), (QStringList {QStringLiteral("1"), QStringLiteral("2")})) << c.bad;
        EXPECT_FALSE(service->silentMode());
        const auto errors = cap.linesStartingWith(QStringLiteral("Error loading notifications: "));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(c.errorPart)) << errors.first().toStdString();
    }
}

TEST_F(NotificationServiceTest, UndecodableStoredTextLoadsNothing)
{
    // Text that is not JSON, a single object instead of an array, and a truncated array each yield
    // an empty list and one logged error.
    for (const char *text : {"not json", "{\"id\":\"1\"}", "[{\"id\":"}) {
        storeRaw(text);
        DebugLog::Capture cap;
        auto service = makeService();
        EXPECT_TRUE(service->notifications().isEmpty()) << text;
        EXPECT_EQ(cap.linesStartingWith(QStringLiteral("Error loading notifications: ")).size(), 1) << text;
    }
}

TEST_F(NotificationServiceTest, FailedSavesAreLoggedAndTheChangeStands)
{
    auto service = makeService();
    store->setFailWrites(true);
    QSignalSpy changed(service.get(), &NotificationService::changed);
    DebugLog::Capture cap;

    // The write fails, but the push stays in memory and changed still fires; the error is logged,
    // not thrown.
    service->push(makeNotification(QStringLiteral("a")));
    EXPECT_EQ(service->notifications().size(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("Error saving notifications: ")).size(), 1);

    // Silent mode follows the same rule, with its own log prefix.
    service->toggleSilentMode();
    EXPECT_TRUE(service->silentMode());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("Error saving silent mode: ")).size(), 1);
}

TEST_F(NotificationServiceTest, DisposeEndsToastsAndListeners)
{
    auto service = makeService();
    QSignalSpy changed(service.get(), &NotificationService::changed);
    QSignalSpy toasts(service.get(), &NotificationService::toastStream);
    service->dispose();
    // After dispose, push still adds to the list, but neither changed nor toastStream reaches any
    // listener.
    service->push(makeNotification(QStringLiteral("a")));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(toasts.count(), 0);
    EXPECT_EQ(service->notifications().size(), 1);
}

} // namespace
