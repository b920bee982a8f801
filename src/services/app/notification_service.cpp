/*
 * Keeps the notification list and a parallel list of each entry's JSON text in step, so that
 * saving only joins stored texts into one JSON array under a single preferences key. Every change
 * to the list goes through insertAt, replaceAt or _clear; the public operation then saves and
 * calls notifyListeners, which emits changed() only until dispose() has run. load() runs from the
 * constructor and again from reloadIfStoreChanged(), which compares the encoded texts and the
 * silent flag before and after to decide whether anything changed.
 */
#include "services/app/notification_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"

#include <QUuid>

NotificationService::NotificationService(PrefsService prefs, Clock clock, QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_clock(std::move(clock))
{
    // An empty Clock falls back to the local current time, so m_clock can always be called.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
    load();
}

void NotificationService::load()
{
    try {
        // An absent key leaves the list as it is and only silent mode is read; a parse error or a
        // value that is not an array throws before _clear runs, so the list held in memory
        // survives.
        if (const auto stored = m_prefs.getString(kNotificationsKey)) {
            const auto array = nlohmann::ordered_json::parse(stored->toStdString());
            if (!array.is_array())
                throw AppException(QStringLiteral("Stored notifications are not a JSON array"));
            _clear();
            // Appended one by one so that the entries before a bad one survive.
            for (const auto &entry : array)
                insertAt(m_notifications.size(), AppNotification::fromJson(entry));
        }
        // Reached only when the list loaded without throwing, so a bad stored list also leaves
        // silent mode as it was; a missing or non-boolean value reads as off.
        m_silentMode = m_prefs.getBool(kSilentModeKey).value_or(false);
    } catch (...) {
        DebugLog::write(QStringLiteral("Error loading notifications: ") + exceptionMessage(std::current_exception()));
    }
}

void NotificationService::reloadIfStoreChanged()
{
    if (m_disposed || !m_prefs.reloadIfChanged())
        return;
    // Comparing the JSON texts rather than the objects means a reload that yields the same entries
    // emits nothing.
    const QList<std::string> before = m_encoded;
    const bool silentBefore = m_silentMode;
    load();
    if (m_encoded != before || m_silentMode != silentBefore)
        notifyListeners();
}

void NotificationService::push(const AppNotification &notification)
{
    // Newest first at index 0; once a push makes 501 entries, both lists are cut back to 500
    // together, dropping the oldest.
    insertAt(0, notification);
    if (m_notifications.size() > kMaxNotifications) {
        m_notifications.resize(kMaxNotifications);
        m_encoded.resize(kMaxNotifications);
    }
    // Critical notifications toast even in silent mode; after dispose() nothing toasts, but the
    // list still changes and is saved.
    if ((!m_silentMode || notification.priority() == NotificationPriority::critical) && !m_disposed)
        Q_EMIT toastStream(notification);
    saveNotifications();
    notifyListeners();
}

void NotificationService::pushGrouped(const QList<AppNotification> &items, const AppNotification &summary)
{
    // Each item goes in at index 0, so later items sit above earlier ones and the summary ends
    // above all; only push trims and saves, so 499 entries plus 3 items give 503, cut to 500 at
    // once.
    for (const auto &item : items)
        insertAt(0, item.copyWith());
    push(summary);
}

void NotificationService::pushUploadAndParsingComplete(int count)
{
    // Worked: count 1 gives the single-file title and "File processed successfully"; count 3 gives
    // the many-files title and "3 files processed successfully"; count 0 gets the single-file
    // title and "0 files processed successfully".
    const bool many = count >= 2;
    const QString title = many ? QStringLiteral("🗂️📤 Upload & Parsing Complete")
                               : QStringLiteral("📤✔️ Upload & Parsing Complete");
    const QString message = count == 1 ? QStringLiteral("File processed successfully")
                                       : QString::number(count) + QStringLiteral(" files processed successfully");
    push(AppNotification(QUuid::createUuid().toString(QUuid::WithoutBraces), title, message,
        NotificationChannel::uploads, NotificationPriority::normal, m_clock()));
}

void NotificationService::markAsRead(const QString &id)
{
    // Only the first match is replaced, re-encoded through replaceAt; an unknown id neither saves
    // nor emits.
    for (qsizetype i = 0; i < m_notifications.size(); ++i) {
        if (m_notifications[i].id() == id) {
            replaceAt(i, m_notifications[i].copyWith());
            saveNotifications();
            notifyListeners();
            return;
        }
    }
}

void NotificationService::markAllAsRead()
{
    // Saves and emits even when nothing was unread.
    for (qsizetype i = 0; i < m_notifications.size(); ++i)
        if (!m_notifications[i].read())
            replaceAt(i, m_notifications[i].copyWith());
    saveNotifications();
    notifyListeners();
}

void NotificationService::clearAll()
{
    _clear();
    saveNotifications();
    notifyListeners();
}

void NotificationService::toggleSilentMode()
{
    // The flag flips in memory even when the write fails; the failure is only logged and changed()
    // still fires.
    m_silentMode = !m_silentMode;
    try {
        if (!m_prefs.setBool(kSilentModeKey, m_silentMode))
            throw AppException(QStringLiteral("The preferences store rejected the write"));
    } catch (...) {
        DebugLog::write(QStringLiteral("Error saving silent mode: ") + exceptionMessage(std::current_exception()));
    }
    notifyListeners();
}

QList<AppNotification> NotificationService::unreadNotifications() const
{
    QList<AppNotification> unread;
    for (const auto &notification : m_notifications)
        if (!notification.read())
            unread.append(notification);
    return unread;
}

int NotificationService::unreadCount() const
{
    return static_cast<int>(std::count_if(
        m_notifications.cbegin(), m_notifications.cend(), [](const AppNotification &n) { return !n.read(); }));
}

void NotificationService::dispose()
{
    m_disposed = true;
    // Drops every receiver of both signals; m_disposed also keeps later pushes and reloads from
    // emitting to anything connected afterwards.
    disconnect(this, &NotificationService::toastStream, nullptr, nullptr);
    disconnect(this, &NotificationService::changed, nullptr, nullptr);
}

void NotificationService::saveNotifications()
{
    try {
        // Two brackets plus one per entry covers the commas between entries with one to spare:
        // three 10-character entries reserve 35 for an array of 34.
        std::size_t size = 2 + static_cast<std::size_t>(m_encoded.size());
        for (const auto &entry : std::as_const(m_encoded))
            size += entry.size();
        std::string array;
        array.reserve(size);
        array += '[';
        for (qsizetype i = 0; i < m_encoded.size(); ++i) {
            if (i > 0)
                array += ',';
            array += m_encoded[i];
        }
        array += ']';
        if (!m_prefs.setString(kNotificationsKey, QString::fromStdString(array)))
            throw AppException(QStringLiteral("The preferences store rejected the write"));
    } catch (...) {
        DebugLog::write(QStringLiteral("Error saving notifications: ") + exceptionMessage(std::current_exception()));
    }
}

void NotificationService::insertAt(qsizetype index, const AppNotification &notification)
{
    m_notifications.insert(index, notification);
    // Both lists are written at the same index, keeping m_encoded[i] the text of
    // m_notifications[i].
    m_encoded.insert(index, notification.toJson().dump());
}

void NotificationService::replaceAt(qsizetype index, const AppNotification &notification)
{
    m_notifications[index] = notification;
    m_encoded[index] = notification.toJson().dump();
}

void NotificationService::_clear()
{
    m_notifications.clear();
    m_encoded.clear();
}

void NotificationService::notifyListeners()
{
    if (!m_disposed)
        Q_EMIT changed();
}
