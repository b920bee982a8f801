/*
 * How much the bills' amounts due ask beyond what the EOBs say is owed, never below zero.
 */
#include "services/home/home_summary.h"

#include <algorithm>

qint64 HomeSummary::askedBeyondOwedCents() const
{
    if (figures.billsWithAmountDue == 0)
        return 0;
    return std::max<qint64>(0, figures.amountDueCents - figures.eobOweCents);
}
