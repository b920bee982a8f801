#pragma once

#include "database/tables.h"
#include "models/app_notification.h"
#include "services/app/notification_service.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

/// What an audit run tells the user through the notification centre.
class AuditNotifications {
public:
    /// A new unread notification, dated now.
    static AppNotification make(QString title, QString message, NotificationChannel channel,
        NotificationPriority priority, std::optional<nlohmann::ordered_json> meta = std::nullopt);
    /// After a run: one notification that names how many findings of each type it made, with the
    /// priority of the gravest ("Critical" high, "Warning" normal, otherwise low).
    static void pushFindings(NotificationService &notifications, const std::vector<FlagsLocalData> &flags);
    static void pushFailure(NotificationService &notifications, const QString &errorText);
};
