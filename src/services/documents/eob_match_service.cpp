/*
 * Compares a bill's amount with one explanation of benefits and returns a status string. A single
 * worker job reads the bill and every EOB row. The coroutine then takes the first EOB, in store
 * order, whose visit date lies within three days, and checks the amount difference against the
 * audit service's tolerance.
 */
#include "services/documents/eob_match_service.h"

#include "database/tables.h"
#include "services/audit/audit_service.h"

#include <QCoro/QCoroFuture>

#include <cstdlib>

EobMatchService::EobMatchService(AppDatabase &database) : m_db(database)
{
}

QCoro::Task<QString> EobMatchService::compareEob(qint64 billId)
{
    // One read for the bill and the EOBs: nothing touches the database after the only wait, so a
    // card that outlives its store (a closed view, a test's fixture) never reaches a dead one.
    struct Rows {
        std::optional<BillsLocalData> bill;
        std::vector<EobsLocalData> eobs;
    };
    auto job = m_db.run([billId](SqlConnection &c) {
        Rows rows;
        auto bills = Tables::selectBills(c, QStringLiteral("\"id\" = ?"), {billId});
        // A missing bill, or one without an amount, ends the read early without reading the EOB
        // table.
        if (bills.empty() || !bills.front().amountCents)
            return rows;
        rows.bill = std::move(bills.front());
        rows.eobs = Tables::selectEobs(c);
        return rows;
    });
    const Rows rows = co_await job;
    const std::optional<BillsLocalData> &bill = rows.bill;
    if (!bill || !bill->amountCents)
        co_return QStringLiteral("No Bill Found");
    const auto billDate = AuditService::_parseDate(bill->visitDateFull);
    if (!billDate)
        co_return QStringLiteral("Invalid Bill Date");

    const std::vector<EobsLocalData> &eobs = rows.eobs;
    const EobsLocalData *first = nullptr;
    for (const EobsLocalData &eob : eobs) {
        const auto eobDate = AuditService::_parseDate(eob.visitDateFull);
        // EOBs whose dates do not parse are skipped. For example, a bill on the 10th pairs with an
        // EOB dated the 7th or the 13th, but not the 14th.
        if (eobDate && std::llabs(AuditService::dayDifference(*billDate, *eobDate)) <= 3) {
            first = &eob;
            break;
        }
    }
    if (!first)
        co_return QStringLiteral("No EOB Found");
    const auto eobAmount = AuditService::_extractAmountFromEob(*first);
    if (!eobAmount)
        co_return QStringLiteral("No EOB Amount");
    const qint64 diff = std::llabs(*bill->amountCents - *eobAmount);
    // A difference exactly equal to the tolerance still counts as "Match"; only a larger one gives
    // "Doesn't Match".
    co_return diff > AuditService::amountTolerance(*bill->amountCents) ? QStringLiteral("Doesn't Match")
                                                                       : QStringLiteral("Match");
}
