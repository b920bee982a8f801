#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class AppDatabase;
class NotificationService;

/// Follows what other processes (the command-line tool, another window) do to the same vault. On
/// each tick it asks the open database for SQLite's data_version, which moves only with other
/// connections' commits and costs no table read, and looks at the preferences file's time and
/// size; it emits databaseChanged() after another process's commit, and has the notification
/// centre read its list again when another process saved it. Nothing is read when nothing changed,
/// and a database not yet open is left alone.
class ChangeFollower : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultInterval {400};

    /// Starts following at once; `database` may be null (then only the notifications are followed).
    ChangeFollower(AppDatabase *database, NotificationService &notifications,
        std::chrono::milliseconds interval = kDefaultInterval, QObject *parent = nullptr);

    /// One look now, as a tick does; finishes when the database has answered.
    QCoro::Task<void> checkNow();

Q_SIGNALS:
    /// Another process committed to the database since the last look.
    void databaseChanged();

private:
    AppDatabase *m_database;
    NotificationService &m_notifications;
    QTimer m_timer;
    bool m_asking = false;
    std::optional<qint64> m_dataVersion; // as last read; none before the first look
};
