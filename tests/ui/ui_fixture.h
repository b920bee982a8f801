#pragma once

#include "harness/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/app/prefs_service.h"
#include "services/app/theme_service.h"
#include "ui/shell/app_context.h"

#include <QDateTime>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

/// Real services over an in-memory preferences store, and a window-sized context for the views
/// (over the given database, or none).
struct UiServices {
    explicit UiServices(std::shared_ptr<MemoryKeyValueStore> kv = std::make_shared<MemoryKeyValueStore>(),
        AppDatabase *database = nullptr)
        : store(std::move(kv)),
          theme(PrefsService(store)),
          notifications(PrefsService(store), [this] { return now; }),
          context(theme, notifications, PrefsService(store), database)
    {
        context.setClock([this] { return now; });
    }

    PrefsService prefs() const { return PrefsService(store); }

    std::shared_ptr<MemoryKeyValueStore> store;
    QDateTime now = QDateTime(QDate(2024, 3, 14), QTime(15, 0));
    ThemeService theme;
    NotificationService notifications;
    AppContext context;
};

inline AppNotification makeNotification(const QString &id, NotificationPriority priority, const QDateTime &at,
    bool persistent = false, const QString &title = QStringLiteral("Title"))
{
    return AppNotification(
        id, title, QStringLiteral("Message ") + id, NotificationChannel::system, priority, at, false, persistent);
}

/// Shows a widget as a top-level window of the given size and waits until it is exposed.
inline void showWindow(QWidget &w, QSize size = {1200, 800})
{
    w.resize(size);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

template <typename T> T *findNamed(const QWidget &root, const QString &name)
{
    return root.findChild<T *>(name);
}
