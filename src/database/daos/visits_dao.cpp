#include "database/daos/visits_dao.h"

#include "base/debug_log.h"
#include "database/sql_connection.h"
#include "database/tables.h"

#include <QDateTime>

void VisitsDao::upsert(SqlConnection &conn, const QString &key, const std::optional<QString> &label)
{
    const bool exists = !std::holds_alternative<std::monostate>(
        conn.scalar(QStringLiteral("SELECT 1 FROM \"visits_local\" WHERE \"date_full\" = ?"), {key}));
    if (!exists) {
        VisitsLocalCompanion visit;
        visit.dateFull = key;
        visit.visitLabel = label;
        Tables::insertVisit(conn, visit);
        DebugLog::write(QStringLiteral("✅ Visit record created: ") + key);
    } else {
        VisitsLocalCompanion visit;
        visit.visitLabel = label;
        visit.updatedAt = QDateTime::currentDateTime();
        Tables::updateVisit(conn, key, visit);
        DebugLog::write(QStringLiteral("✅ Visit record updated: ") + key);
    }
}
