/*
 * Pairs each bill with the EOBs dated near its visit date and sorts it into missing an EOB,
 * matched, or mismatched on amount or provider. The amount of each EOB is worked out once, before
 * any bill is looked at. Each bill then narrows the EOBs in its window to those of its provider
 * and compares amounts within a tolerance derived from the bill's amount. Results come back as
 * MISSING_EOB and EOB_MISMATCH flags in bill order, with counts of the matched, missing and
 * mismatched bills.
 */
#include "services/audit/eob_match_detector.h"

#include "services/audit/audit_json.h"
#include "services/audit/audit_service.h"
#include "services/audit/eob_match_window.h"
#include "services/audit/midnight_cache.h"

#include <algorithm>

EobMatchDetector::Outcome EobMatchDetector::detect(
    const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs)
{
    // What each EOB yields is the same for every bill, so it is worked out once.
    MidnightCache midnight;
    const EobMatchWindow window(eobs, midnight);
    // Only dated EOBs get an amount; undated ones stay empty and never enter a comparison or the
    // reported eobAmounts.
    std::vector<std::optional<qint64>> amounts(eobs.size());
    for (std::size_t i = 0; i < eobs.size(); ++i)
        if (window[i].dated)
            amounts[i] = AuditService::_extractAmountFromEob(eobs[i]);

    Outcome out;
    std::vector<std::size_t> dateCandidates;
    std::vector<std::size_t> candidates;
    for (const BillsLocalData &bill : bills) {
        const auto billMs = midnight.parse(bill.visitDateFull);
        // A bill whose visit date does not parse is skipped and counted in none of the tallies.
        if (!billMs)
            continue;
        window.around(*billMs, dateCandidates);

        if (dateCandidates.empty()) {
            nlohmann::ordered_json d;
            d["reason"] = "No EOB found within ±3 days of bill date";
            d["billDate"] = AuditJson::utf8(bill.visitDateFull);
            d["billAmount"]
                = bill.amountCents ? AuditService::dollars(*bill.amountCents) : nlohmann::ordered_json(nullptr);
            d["billProvider"] = AuditJson::textOrNull(bill.provider);
            d["relatedFilePaths"] = nlohmann::ordered_json::array({AuditJson::utf8(bill.sourcePath)});
            out.flags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("MISSING_EOB"), 0.9});
            ++out.missing;
            continue;
        }

        const QString billProvider = bill.provider ? AuditService::_normalizeProvider(*bill.provider) : QString();
        const bool billNamesProvider = !billProvider.isEmpty();
        candidates.clear();
        if (billNamesProvider) {
            for (std::size_t i : dateCandidates)
                if (window.providerFits(i, billProvider))
                    candidates.push_back(i);
        }
        // When the bill names no provider or no EOB in its window fits it, every date candidate is
        // kept, so the bill is still judged against something rather than reported missing.
        if (candidates.empty())
            candidates = dateCandidates;

        bool providerMismatch = false;
        bool fits = false;
        const qint64 tolerance = bill.amountCents ? AuditService::amountTolerance(*bill.amountCents) : 0;
        for (std::size_t i : candidates) {
            // With a named provider, a mismatch can only arise after the fallback, where no
            // candidate fits, so no amount is compared and the bill ends up flagged.
            if (!window.providerFits(i, billProvider)) {
                providerMismatch = true;
                continue;
            }
            if (!bill.amountCents || !amounts[i])
                continue;
            const qint64 diff = *bill.amountCents - *amounts[i];
            // Absolute difference: a bill of 12000 cents against an EOB of 11950 gives 50, a match
            // if the tolerance is at least 50 cents.
            if ((diff < 0 ? -diff : diff) <= tolerance) {
                fits = true;
                break;
            }
        }
        // A bill without an amount counts as matched once any EOB lies in its window, since
        // nothing can be compared.
        if (fits || !bill.amountCents) {
            ++out.matched;
            continue;
        }
        nlohmann::ordered_json d;
        d["reason"] = providerMismatch
            ? "Bill amount does not match EOB amount within tolerance, and provider mismatch detected"
            : "EOB amount differs from billed amount";
        d["billAmount"] = AuditService::dollars(*bill.amountCents);
        d["billProvider"] = AuditJson::textOrNull(bill.provider);
        nlohmann::ordered_json eobAmounts = nlohmann::ordered_json::array();
        for (std::size_t i : candidates)
            if (amounts[i])
                eobAmounts.push_back(AuditService::dollars(*amounts[i]));
        d["eobAmounts"] = std::move(eobAmounts);
        d["tolerance"] = AuditService::dollars(tolerance);
        d["billDate"] = AuditJson::utf8(bill.visitDateFull);
        d["eobMatchStatus"] = "Doesn't Match";
        if (providerMismatch) {
            d["providerMismatch"] = true;
            d["billProviderNormalized"] = AuditJson::utf8(billProvider);
        }
        out.flags.push_back(
            AuditFlag {bill.id, std::move(d), QStringLiteral("EOB_MISMATCH"), providerMismatch ? 0.9 : 0.8});
        ++out.mismatched;
    }
    return out;
}
