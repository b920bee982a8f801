/*
 * Compares a bill with the first explanation of benefits dated within three days of it and reports
 * the outcome as one of six fixed strings. Dates and the EOB amount are read with AuditService's
 * helpers, and the amounts count as matching within AuditService's tolerance for the bill's
 * amount.
 */
#include "services/eob_match_service.h"

#include "services/audit_service.h"

#include <cstdlib>

EobMatchService::EobMatchService(AppDatabase &database) : m_eobsDao(database), m_billsDao(database) {}

QCoro::Task<QString> EobMatchService::compareEob(qint64 billId)
{
    const std::optional<BillsLocalData> bill = co_await m_billsDao.getBillById(billId);
    // A bill without an amount is reported the same as a missing bill.
    if (!bill || !bill->amountCents)
        co_return QStringLiteral("No Bill Found");
    const auto billDate = AuditService::_parseDate(bill->visitDateFull);
    if (!billDate)
        co_return QStringLiteral("Invalid Bill Date");

    const std::vector<EobsLocalData> eobs = co_await m_eobsDao.getAllEobs();
    const EobsLocalData *first = nullptr;
    // The first EOB in the DAO's order that lies within three days wins, not the closest one; an
    // EOB whose date does not read is skipped.
    for (const EobsLocalData &eob : eobs) {
        const auto eobDate = AuditService::_parseDate(eob.visitDateFull);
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
    // Example: a bill of 10000 cents and an EOB of 9950 give a diff of 50, a match when the
    // tolerance for 10000 is at least 50.
    const qint64 diff = std::llabs(*bill->amountCents - *eobAmount);
    co_return diff > AuditService::amountTolerance(*bill->amountCents) ? QStringLiteral("Doesn't Match")
                                                                        : QStringLiteral("Match");
}
