/*
 * Keeps the visits_local row for a visit date in step with the bills and EOBs that use it, on a
 * connection the caller supplies. upsert creates the row with its label, or updates the label and
 * updatedAt. settleAfterRemoval, run after a document leaves a date, deletes the row once nothing
 * refers to it, or else relabels it from the newest bill.
 */
#include "database/daos/visits_dao.h"

#include "base/debug_log.h"
#include "database/sql_connection.h"
#include "database/tables.h"

#include <QDateTime>

void VisitsDao::upsert(SqlConnection &conn, const QString &key, const std::optional<QString> &label)
{
    // scalar yields std::monostate when SELECT 1 finds no row for the date.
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

bool VisitsDao::settleAfterRemoval(SqlConnection &conn, const QString &key)
{
    const bool used = !std::holds_alternative<std::monostate>(
        conn.scalar(QStringLiteral("SELECT 1 FROM \"bills_local\" WHERE \"visit_date_full\" = ? "
                                   "UNION ALL SELECT 1 FROM \"eobs_local\" WHERE \"visit_date_full\" = ? "
                                   "LIMIT 1"),
            {key, key}));
    if (!used) {
        conn.execute(QStringLiteral("DELETE FROM \"visits_local\" WHERE \"date_full\" = ?"), {key});
        DebugLog::write(QStringLiteral("✅ Visit record removed: ") + key);
        // True tells the caller the visit row is gone.
        return true;
    }
    // The newest bill is the one with the latest imported_at, ties broken by the higher id. When
    // only EOBs use the date, or the description is NULL, the result is no string and the label
    // becomes nullopt.
    const SqlValue latest = conn.scalar(QStringLiteral("SELECT \"description\" FROM \"bills_local\" "
                                                       "WHERE \"visit_date_full\" = ? "
                                                       "ORDER BY \"imported_at\" DESC, \"id\" DESC LIMIT 1"),
        {key});
    VisitsLocalCompanion visit;
    visit.visitLabel
        = std::holds_alternative<QString>(latest) ? std::optional<QString>(std::get<QString>(latest)) : std::nullopt;
    Tables::updateVisit(conn, key, visit);
    return false;
}
