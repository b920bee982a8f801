/*
 * Gathers in one worker job what the all-dates report needs: visit dates newest first, the shown
 * columns of bills and EOBs, and every flag. The four reads run one after another on the same
 * connection within a single m_db.run.
 */
#include "database/daos/report_dao.h"

#include <QCoro/QCoroFuture>

QCoro::Task<ReportSnapshot> ReportDao::readAllDates()
{
    auto job = m_db.run([](SqlConnection &c) {
        ReportSnapshot s;
        {
            SqlQuery q
                = c.query(QStringLiteral("SELECT \"date_full\" FROM \"visits_local\" ORDER BY \"date_full\" DESC"));
            while (q.next())
                s.visits.push_back(q.text(0));
        }
        {
            // Only these six columns are read, and every other BillsLocalData field keeps its
            // default, so report code must not rely on them.
            SqlQuery q = c.query(QStringLiteral("SELECT \"id\", \"visit_date_full\", \"provider\", \"amount_cents\", "
                                                "\"codes\", \"description\" FROM \"bills_local\""));
            while (q.next()) {
                BillsLocalData b;
                b.id = q.int64(0);
                b.visitDateFull = q.text(1);
                b.provider = q.optText(2);
                b.amountCents = q.optInt64(3);
                b.codes = q.optText(4);
                b.description = q.optText(5);
                s.bills.push_back(std::move(b));
            }
        }
        {
            SqlQuery q = c.query(
                QStringLiteral("SELECT \"id\", \"visit_date_full\", \"structured_lines_json\" FROM \"eobs_local\""));
            while (q.next()) {
                // EOB records carry only id, date and structured lines; the other fields keep
                // their defaults.
                EobsLocalData e;
                e.id = q.int64(0);
                e.visitDateFull = q.text(1);
                e.structuredLinesJson = q.optText(2);
                s.eobs.push_back(std::move(e));
            }
        }
        s.flags = Tables::selectFlags(c);
        return s;
    });
    co_return co_await job;
}
