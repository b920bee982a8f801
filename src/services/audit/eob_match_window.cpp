/*
 * Reads each EOB once into an entry holding its visit-date midnight and normalised provider, and
 * keeps the indices of the dated ones sorted by that midnight, so that a bill's window is found by
 * binary search. Entries line up with the given EOBs by index. An EOB whose date does not parse
 * keeps the default entry and is left out of the sorted indices.
 */
#include "services/audit/eob_match_window.h"

#include "services/audit/audit_service.h"
#include "services/audit/midnight_cache.h"

#include <algorithm>

EobMatchWindow::EobMatchWindow(const std::vector<EobsLocalData> &eobs, MidnightCache &midnight) : m_eobs(eobs.size())
{
    for (std::size_t i = 0; i < eobs.size(); ++i) {
        const auto ms = midnight.parse(eobs[i].visitDateFull);
        if (!ms)
            continue;
        Eob &e = m_eobs[i];
        e.dated = true;
        e.midnight = *ms;
        const auto provider = AuditService::_extractProviderFromEob(eobs[i]);
        e.namesProvider = provider && !provider->isEmpty();
        if (e.namesProvider)
            e.provider = AuditService::_normalizeProvider(*provider);
        m_byDate.push_back(i);
    }
    std::stable_sort(m_byDate.begin(), m_byDate.end(),
        [this](std::size_t a, std::size_t b) { return m_eobs[a].midnight < m_eobs[b].midnight; });
}

void EobMatchWindow::around(qint64 billMidnight, std::vector<std::size_t> &out) const
{
    // Elapsed time under four whole days either way, i.e. at most three once truncated.
    const qint64 lo = billMidnight - 4 * MidnightCache::kDayMs + 1;
    // For a bill at midnight M the range runs from M−4d+1 to M+4d−1, so an EOB at M−3d is in and
    // one at M−4d is out.
    const qint64 hi = billMidnight + 4 * MidnightCache::kDayMs - 1;
    const auto first = std::lower_bound(
        m_byDate.begin(), m_byDate.end(), lo, [this](std::size_t i, qint64 v) { return m_eobs[i].midnight < v; });
    const auto last = std::upper_bound(
        first, m_byDate.end(), hi, [this](qint64 v, std::size_t i) { return v < m_eobs[i].midnight; });
    out.assign(first, last);
    // The search yields date order, and sorting restores the index order callers are promised.
    std::sort(out.begin(), out.end());
}
