/*
 * Turns the outcome of an audit run into notification-centre entries. make stamps each entry with
 * a fresh braceless UUID and the current time. pushFindings condenses a run's stored flags into
 * one entry, and pushFailure phrases an error text as a high-priority entry; both hand their
 * result to the given NotificationService.
 */
#include "services/audit/audit_notifications.h"

#include "base/display_format.h"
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
    // A run with no flags still gets an entry, on the audit channel rather than the flags channel,
    // so the user learns the audit finished.
    if (flags.empty()) {
        notifications.push(
            make(QStringLiteral("Audit complete"), QStringLiteral("No findings: nothing on your bills needs a call."),
                NotificationChannel::audit, NotificationPriority::normal));
        return;
    }
    // One entry per audit, however many kinds of finding it made: the list stays readable after
    // many audits, and its priority is that of the gravest finding.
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
    // Priority only rises: a Critical type sets high, and a Warning type lifts low to normal but
    // never lowers high, so the result is that of the gravest type whatever order the types come
    // in.
    NotificationPriority priority = NotificationPriority::low;
    QStringList parts;
    nlohmann::ordered_json perType = nlohmann::ordered_json::object();
    for (const QString &type : types) {
        const FlagTypeInfo info = FlagTypeTable::find(type);
        const qint64 count = counts.value(type);
        parts << QString::number(count) + QLatin1Char(' ') + info.title;
        perType[AuditJson::utf8(type)] = count;
        if (info.severity == QLatin1String("Critical"))
            priority = NotificationPriority::high;
        else if (info.severity == QLatin1String("Warning") && priority == NotificationPriority::low)
            priority = NotificationPriority::normal;
    }
    const auto total = static_cast<qint64>(flags.size());
    // For the A, A, B example meta becomes {"totalFlags":3,"counts":{"A":2,"B":1}}, with counts in
    // first-seen order because ordered_json keeps insertion order.
    nlohmann::ordered_json meta;
    meta["totalFlags"] = total;
    meta["counts"] = std::move(perType);
    notifications.push(make(QStringLiteral("Audit complete: ")
            + DisplayFormat::counted(total, QStringLiteral("finding"), QStringLiteral("findings")),
        parts.join(QStringLiteral(", ")) + QStringLiteral(". Open Findings to review them."),
        NotificationChannel::flags, priority, meta));
}

void AuditNotifications::pushFailure(NotificationService &notifications, const QString &errorText)
{
    QString reason = errorText.trimmed();
    // "Exception: " is 11 characters; stripping it and one trailing period lets the reason sit
    // inside the parentheses, so "Exception: disk full." reads as "The audit stopped (disk full)."
    if (reason.startsWith(QLatin1String("Exception: ")))
        reason = reason.mid(11);
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    notifications.push(make(QStringLiteral("Audit failed"),
        QStringLiteral("The audit stopped (") + reason
            + QStringLiteral("). The findings of the last complete audit are kept."),
        NotificationChannel::audit, NotificationPriority::high));
}
