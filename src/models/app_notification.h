#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

/// Kind of event a notification reports. Stored by name.
enum class NotificationChannel { uploads, parsing, audit, flags, exports, system, alerts };

/// Urgency of a notification. Stored by name.
enum class NotificationPriority { low, normal, high, critical };

QString notificationChannelName(NotificationChannel channel);
/// Unknown names read as `system`.
NotificationChannel notificationChannelFromName(const QString &name);
QString notificationPriorityName(NotificationPriority priority);
/// Unknown names read as `normal`.
NotificationPriority notificationPriorityFromName(const QString &name);

/// One entry of the notification centre. Immutable; the only change ever made is marking it read.
class AppNotification {
public:
    AppNotification() = default;
    AppNotification(QString id, QString title, QString message, NotificationChannel channel,
        NotificationPriority priority, QDateTime timestamp, bool read = false, bool persistent = false,
        std::optional<nlohmann::ordered_json> meta = std::nullopt);

    const QString &id() const { return m_id; }
    const QString &title() const { return m_title; }
    const QString &message() const { return m_message; }
    NotificationChannel channel() const { return m_channel; }
    NotificationPriority priority() const { return m_priority; }
    /// Local date and time when the producer made it.
    const QDateTime &timestamp() const { return m_timestamp; }
    bool read() const { return m_read; }
    bool persistent() const { return m_persistent; }
    /// The producer's extra data (a JSON object), if any.
    const std::optional<nlohmann::ordered_json> &meta() const { return m_meta; }

    /// The same notification marked as read.
    AppNotification copyWith() const;

    /// The stored JSON form; keys in their fixed order.
    nlohmann::ordered_json toJson() const;
    /// Reads the stored JSON form. Throws AppException when a required text field is missing or
    /// malformed; unknown channel and priority names fall back to `system` and `normal`.
    static AppNotification fromJson(const nlohmann::ordered_json &json);

    /// Local time as "yyyy-MM-ddTHH:mm:ss.zzz" (no zone designator).
    static QString formatTimestamp(const QDateTime &timestamp);

    bool operator==(const AppNotification &other) const;

private:
    QString m_id;
    QString m_title;
    QString m_message;
    NotificationChannel m_channel = NotificationChannel::system;
    NotificationPriority m_priority = NotificationPriority::normal;
    QDateTime m_timestamp;
    bool m_read = false;
    bool m_persistent = false;
    std::optional<nlohmann::ordered_json> m_meta;
};

Q_DECLARE_METATYPE(AppNotification)
