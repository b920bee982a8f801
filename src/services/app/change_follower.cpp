#include "services/app/change_follower.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "services/app/notification_service.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

ChangeFollower::ChangeFollower(
    AppDatabase *database, NotificationService &notifications, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), m_database(database), m_notifications(notifications)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] { checkNow(); });
    m_timer.start();
}

QCoro::Task<void> ChangeFollower::checkNow()
{
    m_notifications.reloadIfStoreChanged();
    // One question at a time: a busy worker (an import, an audit) answers the next tick instead.
    if (!m_database || !m_database->isOpen() || m_asking)
        co_return;
    const QPointer<ChangeFollower> self(this);
    m_asking = true;
    std::optional<qint64> version;
    try {
        auto asking = m_database->run([](SqlConnection &c) {
            const SqlValue v = c.scalar(QStringLiteral("PRAGMA data_version"));
            return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : qint64(0);
        });
        version = co_await asking;
    } catch (...) {
        // The next tick asks again; a database that fails shows its error where it is used.
        DebugLog::write(QStringLiteral("⚠️ Could not look for other programs' changes: ")
            + exceptionMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    m_asking = false;
    if (!version)
        co_return;
    const bool changed = m_dataVersion && *m_dataVersion != *version;
    m_dataVersion = version;
    if (changed)
        Q_EMIT databaseChanged();
}
