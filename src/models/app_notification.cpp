/*
 * Converts notifications to and from their stored JSON form. Channels and priorities are written
 * by name through the two lookup tables and read back through the same tables; unknown names fall
 * back to system and normal. fromJson checks each field with the helpers in the anonymous
 * namespace: a bad required text field throws AppException, while channel, priority and the two
 * flags fall back to defaults. toJson always writes every key, with null meta when there is none.
 */
#include "models/app_notification.h"

#include "base/app_exception.h"

#include <array>

namespace {

// Each lookup scans its table in order, and a name must match exactly, case included.
constexpr std::array<std::pair<NotificationChannel, const char *>, 7> kChannelNames {{
    {NotificationChannel::uploads, "uploads"},
    {NotificationChannel::parsing, "parsing"},
    {NotificationChannel::audit, "audit"},
    {NotificationChannel::flags, "flags"},
    {NotificationChannel::exports, "exports"},
    {NotificationChannel::system, "system"},
    {NotificationChannel::alerts, "alerts"},
}};

constexpr std::array<std::pair<NotificationPriority, const char *>, 4> kPriorityNames {{
    {NotificationPriority::low, "low"},
    {NotificationPriority::normal, "normal"},
    {NotificationPriority::high, "high"},
    {NotificationPriority::critical, "critical"},
}};

// Missing and null are reported alike as missing. Any other non-string value, a number included,
// is rejected rather than converted.
QString requiredText(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        throw AppException(QStringLiteral("Missing required field \"%1\"").arg(QLatin1String(key)));
    if (!it->is_string())
        throw AppException(QStringLiteral("Field \"%1\" is not text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// Absent or null reads as the default; any other non-boolean is a malformed entry.
bool optionalBool(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw AppException(QStringLiteral("Field \"%1\" is not a boolean").arg(QLatin1String(key)));
    return it->get<bool>();
}

// A non-string value reads as an empty name, which matches no table entry and so takes the
// fallback.
QString optionalName(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString notificationChannelName(NotificationChannel channel)
{
    for (const auto &[value, name] : kChannelNames)
        if (value == channel)
            return QLatin1String(name);
    // Reached only for a value outside the table, such as an enum cast from an unlisted integer.
    return QStringLiteral("system");
}

NotificationChannel notificationChannelFromName(const QString &name)
{
    for (const auto &[value, text] : kChannelNames)
        if (name == QLatin1String(text))
            return value;
    return NotificationChannel::system;
}

QString notificationPriorityName(NotificationPriority priority)
{
    for (const auto &[value, name] : kPriorityNames)
        if (value == priority)
            return QLatin1String(name);
    return QStringLiteral("normal");
}

NotificationPriority notificationPriorityFromName(const QString &name)
{
    for (const auto &[value, text] : kPriorityNames)
        if (name == QLatin1String(text))
            return value;
    return NotificationPriority::normal;
}

AppNotification::AppNotification(QString id, QString title, QString message, NotificationChannel channel,
    NotificationPriority priority, QDateTime timestamp, bool read, bool persistent,
    std::optional<nlohmann::ordered_json> meta)
    : m_id(std::move(id)),
      m_title(std::move(title)),
      m_message(std::move(message)),
      m_channel(channel),
      m_priority(priority),
      m_timestamp(std::move(timestamp)),
      m_read(read),
      m_persistent(persistent),
      m_meta(std::move(meta))
{
}

AppNotification AppNotification::copyWith() const
{
    AppNotification copy(*this);
    // Every field except the read flag is copied unchanged, so a notification that is already read
    // comes back equal to itself.
    copy.m_read = true;
    return copy;
}

QString AppNotification::formatTimestamp(const QDateTime &timestamp)
{
    // QDateTime keeps milliseconds only, so the optional microsecond digits never arise.
    return timestamp.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

nlohmann::ordered_json AppNotification::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = m_id.toStdString();
    json["title"] = m_title.toStdString();
    json["message"] = m_message.toStdString();
    json["channel"] = notificationChannelName(m_channel).toStdString();
    json["priority"] = notificationPriorityName(m_priority).toStdString();
    json["timestamp"] = formatTimestamp(m_timestamp).toStdString();
    json["read"] = m_read;
    json["persistent"] = m_persistent;
    // A missing meta is written as null rather than left out, which keeps the set and order of
    // keys fixed.
    json["meta"] = m_meta ? *m_meta : nlohmann::ordered_json(nullptr);
    return json;
}

AppNotification AppNotification::fromJson(const nlohmann::ordered_json &json)
{
    // Each check throws, so only the first problem found is reported.
    if (!json.is_object())
        throw AppException(QStringLiteral("Notification entry is not a JSON object"));
    QString id = requiredText(json, "id");
    QString title = requiredText(json, "title");
    QString message = requiredText(json, "message");
    const QString timestampText = requiredText(json, "timestamp");
    // A timestamp with no offset is read as local time. One with an offset, such as a trailing Z,
    // is converted to local time on the next line, so every loaded timestamp is local like those
    // formatTimestamp writes.
    QDateTime timestamp = QDateTime::fromString(timestampText, Qt::ISODateWithMs);
    if (!timestamp.isValid())
        throw AppException(QStringLiteral("Invalid timestamp \"%1\"").arg(timestampText));
    timestamp = timestamp.toLocalTime();

    std::optional<nlohmann::ordered_json> meta;
    // Absent and null meta both mean none. An array or a scalar throws, so meta is an object
    // whenever it is present.
    if (const auto it = json.find("meta"); it != json.end() && !it->is_null()) {
        if (!it->is_object())
            throw AppException(QStringLiteral("Field \"meta\" is not an object"));
        meta = *it;
    }
    // Channel and priority are never rejected: a name that is missing, not text or unknown gives
    // system and normal, and absent flags give false.
    return AppNotification(std::move(id), std::move(title), std::move(message),
        notificationChannelFromName(optionalName(json, "channel")),
        notificationPriorityFromName(optionalName(json, "priority")), std::move(timestamp), optionalBool(json, "read"),
        optionalBool(json, "persistent"), std::move(meta));
}

bool AppNotification::operator==(const AppNotification &other) const
{
    // Compares every stored field, meta by its JSON value. QDateTime equality compares the
    // instant, so the same moment held in two zones counts as equal.
    return m_id == other.m_id && m_title == other.m_title && m_message == other.m_message
        && m_channel == other.m_channel && m_priority == other.m_priority && m_timestamp == other.m_timestamp
        && m_read == other.m_read && m_persistent == other.m_persistent && m_meta == other.m_meta;
}
