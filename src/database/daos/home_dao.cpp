#include "database/daos/home_dao.h"

#include <QCoro/QCoroFuture>

#include <cstring>

namespace {

// A bill row that stands for a batch upload is no document (FileItemRows reads it as a batch).
const QString kBillDocument = QStringLiteral("substr(\"source_path\", 1, 8) <> 'batch://' AND (\"batch_file_ids_json\" "
                                             "IS NULL OR \"batch_file_ids_json\" = '')");

// The days an EOB covers for the audit's matching: its own date and three days either side. The
// list is built once per statement (a non-correlated IN), so a bill costs one look-up.
const QString kEobCoveredDays = QStringLiteral(
    "SELECT date(e.\"visit_date_full\", o.\"d\" || ' days') FROM \"eobs_local\" e, "
    "(SELECT -3 AS \"d\" UNION ALL SELECT -2 UNION ALL SELECT -1 UNION ALL SELECT 0 UNION ALL SELECT 1 "
    "UNION ALL SELECT 2 UNION ALL SELECT 3) o WHERE date(e.\"visit_date_full\") IS NOT NULL");

QString withoutEob()
{
    return QStringLiteral("(date(\"visit_date_full\") IS NOT NULL AND date(\"visit_date_full\") NOT IN (")
        + kEobCoveredDays + QStringLiteral("))");
}

// The engine has no JSON functions, so the keys are found in the text. The stored JSON is the
// compact form nlohmann writes (no spaces), and each key below occurs once at the top level.
// A text that is no JSON object at all counts as not read.
const QString kNeedsReview
    = QStringLiteral("(\"parsed_fields_json\" IS NULL OR \"parsed_fields_json\" NOT LIKE '{%}' "
                     "OR instr(\"parsed_fields_json\", '\"notRead\":true') > 0 "
                     "OR \"amount_cents\" IS NULL OR \"provider\" IS NULL OR trim(\"provider\") = '' "
                     "OR instr(\"parsed_fields_json\", '\"detectedDate\":null') > 0)");

// The number after a key: CAST reads the leading number of the rest of the text (whole cents;
// a real is cut to its whole part). None when the key is missing or its value is null.
QString numberAfter(const char *column, const char *key)
{
    const QString col = QLatin1Char('"') + QLatin1String(column) + QLatin1Char('"');
    const QString at
        = QStringLiteral("instr(") + col + QStringLiteral(", '\"") + QLatin1String(key) + QStringLiteral("\":')");
    // The value starts after the quoted key and its colon.
    const QString start = at + QStringLiteral(" + ") + QString::number(qsizetype(std::strlen(key)) + 3);
    return QStringLiteral("CASE WHEN ") + at + QStringLiteral(" > 0 AND substr(") + col + QStringLiteral(", ") + start
        + QStringLiteral(", 1) GLOB '[0-9-]' THEN CAST(substr(") + col + QStringLiteral(", ") + start
        + QStringLiteral(") AS INTEGER) END");
}

// What the bill asks the patient to pay (kept in its own column since schema version 4).
const QString kAmountDue = QStringLiteral("\"amount_due_cents\"");
// The patient's share of the whole claim (the lines carry theirs as "patient_responsibility").
const QString kPatientShare = numberAfter("structured_lines_json", "patientResponsibility");

std::vector<qint64> ids(SqlConnection &c, const QString &sql)
{
    std::vector<qint64> out;
    SqlQuery q = c.query(sql);
    while (q.next())
        out.push_back(q.int64(0));
    return out;
}

} // namespace

HomeFigures HomeDao::readFigures(SqlConnection &c)
{
    HomeFigures f;
    {
        // One pass over the bills for the sums: their rows carry the OCR text, so every extra scan
        // costs decrypting the whole table again.
        SqlQuery q = c.query(QStringLiteral("SELECT COUNT(*), TOTAL(") + kNeedsReview
            + QStringLiteral("), TOTAL(\"amount_cents\"), COUNT(\"amount_cents\"), TOTAL(due), "
                             "COUNT(due) FROM (SELECT \"provider\", \"amount_cents\", "
                             "\"parsed_fields_json\", ")
            + kAmountDue + QStringLiteral(" AS due FROM \"bills_local\" WHERE ") + kBillDocument + QStringLiteral(")"));
        if (q.next()) {
            f.bills = q.int64(0);
            f.billsNeedingReview = qint64(q.real(1));
            f.billedCents = qint64(q.real(2));
            f.billsWithAmount = q.int64(3);
            f.amountDueCents = qint64(q.real(4));
            f.billsWithAmountDue = q.int64(5);
        }
    }
    {
        // A statement of its own: as a WHERE term the EOBs' days are listed once, while inside an
        // aggregate's argument the engine lists them again for every bill.
        SqlQuery q = c.query(QStringLiteral("SELECT COUNT(*) FROM \"bills_local\" WHERE ") + kBillDocument
            + QStringLiteral(" AND ") + withoutEob());
        if (q.next())
            f.billsWithoutEob = q.int64(0);
    }
    {
        SqlQuery q = c.query(QStringLiteral("SELECT COUNT(*), TOTAL(owe), COUNT(owe) FROM (SELECT ") + kPatientShare
            + QStringLiteral(" AS owe FROM \"eobs_local\")"));
        if (q.next()) {
            f.eobs = q.int64(0);
            f.eobOweCents = qint64(q.real(1));
            f.eobsWithOwe = q.int64(2);
        }
    }
    {
        SqlQuery q = c.query(QStringLiteral(
            "SELECT \"flag_type\", COUNT(*) FROM \"flags_local\" GROUP BY \"flag_type\" ORDER BY \"flag_type\""));
        while (q.next())
            f.flagCounts.emplace_back(q.text(0), q.int64(1));
    }
    {
        // A failed run leaves the findings of the run before it, so it is not the one they date from.
        SqlQuery q = c.query(
            QStringLiteral("SELECT \"completed_at\" FROM \"audit_runs_local\" WHERE \"completed_at\" IS NOT NULL AND "
                           "instr(coalesce(\"stage_summary\", ''), '\"status\":\"failed\"') = 0 "
                           "ORDER BY \"completed_at\" DESC, \"id\" DESC LIMIT 1"));
        if (q.next())
            f.lastAuditAt = q.dateTime(0);
    }
    {
        SqlQuery q = c.query(
            QStringLiteral("SELECT \"id\", 0 AS eob, \"source_path\", \"imported_at\" FROM \"bills_local\" WHERE ")
            + kBillDocument
            + QStringLiteral(" UNION ALL SELECT \"id\", 1, \"source_path\", \"imported_at\" FROM \"eobs_local\" "
                             "ORDER BY 4 DESC, 1 DESC LIMIT ")
            + QString::number(kRecentDocuments));
        while (q.next())
            f.recent.push_back(HomeFigures::RecentDocument {q.int64(0), q.int64(1) != 0, q.text(2), q.dateTime(3)});
    }
    return f;
}

QCoro::Task<HomeFigures> HomeDao::readFigures()
{
    auto job = m_db.run([](SqlConnection &c) { return readFigures(c); });
    co_return co_await job;
}

QCoro::Task<std::vector<qint64>> HomeDao::billIdsWithoutEob()
{
    auto job = m_db.run([](SqlConnection &c) {
        return ids(c,
            QStringLiteral("SELECT \"id\" FROM \"bills_local\" WHERE ") + kBillDocument + QStringLiteral(" AND ")
                + withoutEob());
    });
    co_return co_await job;
}

QCoro::Task<std::vector<qint64>> HomeDao::billIdsNeedingReview()
{
    auto job = m_db.run([](SqlConnection &c) {
        return ids(c,
            QStringLiteral("SELECT \"id\" FROM \"bills_local\" WHERE ") + kBillDocument + QStringLiteral(" AND ")
                + kNeedsReview);
    });
    co_return co_await job;
}

QCoro::Task<std::vector<qint64>> HomeDao::documentIds(bool eobs)
{
    auto job = m_db.run([eobs](SqlConnection &c) {
        return ids(c,
            eobs ? QStringLiteral("SELECT \"id\" FROM \"eobs_local\"")
                 : QString(QStringLiteral("SELECT \"id\" FROM \"bills_local\" WHERE ") + kBillDocument));
    });
    co_return co_await job;
}
