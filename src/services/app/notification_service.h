#pragma once

#include "models/app_notification.h"
#include "services/app/prefs_service.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <string>

/// The in-app notification centre: the list of notifications (newest first, at most 500),
/// persisted in the preferences store, the unread count, the toast stream and silent mode.
///
/// The preferences store is synchronous, so every operation completes before it returns; each
/// operation that changes the list or silent mode saves and then emits changed() exactly once.
class NotificationService : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kMaxNotifications = 500;
    static inline const QString kNotificationsKey = QStringLiteral("notifications");
    static inline const QString kSilentModeKey = QStringLiteral("silentMode");

    /// The clock defaults to the local current time. Loads the stored list and silent mode
    /// (failures are logged), so the first push never saves over them.
    explicit NotificationService(PrefsService prefs, Clock clock = {}, QObject *parent = nullptr);

    void push(const AppNotification &notification);
    /// Adds the items as already read (no toasts), then pushes the summary on top.
    void pushGrouped(const QList<AppNotification> &items, const AppNotification &summary);
    /// The upload pipeline's notice after `count` files were processed.
    void pushUploadAndParsingComplete(int count);
    /// Marks the first notification with this id as read; an unknown id changes nothing.
    void markAsRead(const QString &id);
    void markAllAsRead();
    void clearAll();
    void toggleSilentMode();
    /// Reads the list and silent mode again when another process (the command-line tool, another
    /// window) saved them; emits changed() once when what this service holds changed. No toasts:
    /// the other process showed its own.
    void reloadIfStoreChanged();

    /// Newest first.
    QList<AppNotification> notifications() const { return m_notifications; }
    QList<AppNotification> unreadNotifications() const;
    int unreadCount() const;
    bool silentMode() const { return m_silentMode; }

    /// Closes the toast stream and drops every listener; later operations notify no one.
    void dispose();

Q_SIGNALS:
    /// The toast stream: each pushed notification that may pop up (not in silent mode, or critical).
    /// Only listeners connected at the time of the push receive it.
    void toastStream(const AppNotification &notification);
    /// The list or silent mode changed (emitted once per operation, after saving).
    void changed();

private:
    // Every change to the list goes through these, keeping each entry's stored JSON text beside it so
    // that a save only joins texts instead of encoding all 500 entries again.
    void insertAt(qsizetype index, const AppNotification &notification);
    void replaceAt(qsizetype index, const AppNotification &notification);
    void _clear();
    void saveNotifications();
    void notifyListeners();
    void load();

    PrefsService m_prefs;
    Clock m_clock;
    QList<AppNotification> m_notifications;
    QList<std::string> m_encoded;
    bool m_silentMode = false;
    bool m_disposed = false;
};
