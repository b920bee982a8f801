#include "services/audit/eob_match_detector.h"

#include "services/audit/audit_json.h"
#include "services/audit/audit_service.h"
#include "services/audit/midnight_cache.h"

#include <algorithm>

EobMatchDetector::Outcome EobMatchDetector::detect(
    const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs)
{
    // What each EOB yields is the same for every bill, so it is worked out once.
    struct EobInfo {
        qint64 midnight;
        std::optional<qint64> amount;
        bool namesProvider; // extracted provider present and non-empty
        QString providerNormalized;
    };
    MidnightCache midnight;
    std::vector<EobInfo> info(eobs.size());
    std::vector<std::size_t> byDate; // EOBs with a readable date, ordered by local midnight
    for (std::size_t i = 0; i < eobs.size(); ++i) {
        const auto ms = midnight.parse(eobs[i].visitDateFull);
        if (!ms)
            continue;
        EobInfo &e = info[i];
        e.midnight = *ms;
        e.amount = AuditService::_extractAmountFromEob(eobs[i]);
        const auto provider = AuditService::_extractProviderFromEob(eobs[i]);
        e.namesProvider = provider && !provider->isEmpty();
        if (e.namesProvider)
            e.providerNormalized = AuditService::_normalizeProvider(*provider);
        byDate.push_back(i);
    }
    std::stable_sort(byDate.begin(), byDate.end(),
        [&info](std::size_t a, std::size_t b) { return info[a].midnight < info[b].midnight; });

    Outcome out;
    std::vector<std::size_t> dateCandidates;
    std::vector<std::size_t> candidates;
    for (const BillsLocalData &bill : bills) {
        const auto billMs = midnight.parse(bill.visitDateFull);
        if (!billMs)
            continue;
        // Elapsed time under four whole days either way, i.e. at most three once truncated.
        const qint64 lo = *billMs - 4 * MidnightCache::kDayMs + 1;
        const qint64 hi = *billMs + 4 * MidnightCache::kDayMs - 1;
        auto first = std::lower_bound(
            byDate.begin(), byDate.end(), lo, [&info](std::size_t i, qint64 v) { return info[i].midnight < v; });
        auto last = std::upper_bound(
            first, byDate.end(), hi, [&info](qint64 v, std::size_t i) { return v < info[i].midnight; });
        dateCandidates.assign(first, last);
        std::sort(dateCandidates.begin(), dateCandidates.end()); // back to EOB order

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
                if (!info[i].namesProvider || info[i].providerNormalized == billProvider)
                    candidates.push_back(i);
        }
        if (candidates.empty())
            candidates = dateCandidates;

        bool providerMismatch = false;
        bool fits = false;
        const qint64 tolerance = bill.amountCents ? AuditService::amountTolerance(*bill.amountCents) : 0;
        for (std::size_t i : candidates) {
            if (billNamesProvider && info[i].namesProvider && info[i].providerNormalized != billProvider) {
                providerMismatch = true;
                continue;
            }
            if (!bill.amountCents || !info[i].amount)
                continue;
            const qint64 diff = *bill.amountCents - *info[i].amount;
            if ((diff < 0 ? -diff : diff) <= tolerance) {
                fits = true;
                break;
            }
        }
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
        nlohmann::ordered_json amounts = nlohmann::ordered_json::array();
        for (std::size_t i : candidates)
            if (info[i].amount)
                amounts.push_back(AuditService::dollars(*info[i].amount));
        d["eobAmounts"] = std::move(amounts);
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
