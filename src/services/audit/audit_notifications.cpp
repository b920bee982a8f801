#include "services/audit/audit_notifications.h"

#include "models/flag_type_table.h"
#include "services/audit/audit_json.h"

#include <QHash>
#include <QUuid>

AppNotification AuditNotifications::make(QString title, QString message, NotificationChannel channel,
    NotificationPriority priority, std::optional<nlohmann::ordered_json> meta)
{
    return AppNotification(QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(title), std::move(message),
        channel, priority, QDateTime::currentDateTime(), false, false, std::move(meta));
}

void AuditNotifications::pushFindings(NotificationService &notifications, const std::vector<FlagsLocalData> &flags)
{
    if (flags.empty()) {
        notifications.push(make(QStringLiteral("Audit complete"), QStringLiteral("No issues detected"),
            NotificationChannel::audit, NotificationPriority::normal));
        return;
    }
    QStringList types;
    QHash<QString, qint64> counts;
    for (const FlagsLocalData &flag : flags) {
        auto it = counts.find(flag.flagType);
        if (it == counts.end()) {
            types.append(flag.flagType);
            counts.insert(flag.flagType, 1);
        } else {
            ++*it;
        }
    }
    QList<AppNotification> perType;
    for (const QString &type : types) {
        const qint64 count = counts.value(type);
        nlohmann::ordered_json meta;
        meta["flagType"] = AuditJson::utf8(type);
        meta["count"] = count;
        perType.append(make(FlagTypeTable::find(type).notificationTitle,
            QString::number(count) + QLatin1Char(' ') + type.toLower() + QStringLiteral(" detected"),
            NotificationChannel::flags, NotificationPriority::high, meta));
    }
    if (perType.size() == 1) {
        notifications.push(perType.first());
        return;
    }
    const auto total = static_cast<qint64>(flags.size());
    nlohmann::ordered_json meta;
    meta["totalFlags"] = total;
    notifications.pushGrouped(perType,
        make(QStringLiteral("Audit complete — ") + QString::number(total) + QStringLiteral(" issues detected"),
            QStringLiteral("Review flags for details"), NotificationChannel::flags, NotificationPriority::high, meta));
}

void AuditNotifications::pushFailure(NotificationService &notifications, const QString &errorText)
{
    notifications.push(make(QStringLiteral("Audit failed"), QStringLiteral("Error: ") + errorText,
        NotificationChannel::audit, NotificationPriority::high));
}
