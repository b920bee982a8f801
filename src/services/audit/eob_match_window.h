#pragma once

#include "database/tables.h"

#include <QString>

#include <cstddef>
#include <vector>

class MidnightCache;

/// The EOBs the audit compares a bill with: those dated less than four whole days either way from
/// the bill's date (at most three once truncated, MidnightCache::withinWindow), and of these the
/// ones whose provider does not contradict the bill's. Read once for all the bills.
class EobMatchWindow {
public:
    /// What the matching reads of one EOB.
    struct Eob {
        bool dated = false; // its visit date could be read; an undated EOB is in no window
        qint64 midnight = 0; // local midnight of its visit date
        bool namesProvider = false; // it names a provider
        QString provider; // that provider, normalised (AuditService::_normalizeProvider)
    };

    EobMatchWindow(const std::vector<EobsLocalData> &eobs, MidnightCache &midnight);

    /// EOB `eob` (its index among the EOBs given) as read.
    const Eob &operator[](std::size_t eob) const { return m_eobs[eob]; }

    /// The indices of the EOBs within the window of a bill dated at local midnight
    /// `billMidnight`, in index order, into `out` (replacing what it held).
    void around(qint64 billMidnight, std::vector<std::size_t> &out) const;

    /// Whether the EOB's provider leaves it the bill's: the bill (normalised provider
    /// `billProvider`, empty when it names none) or the EOB names no provider, or both the same.
    bool providerFits(std::size_t eob, const QString &billProvider) const
    {
        const Eob &e = m_eobs[eob];
        return billProvider.isEmpty() || !e.namesProvider || e.provider == billProvider;
    }

private:
    std::vector<Eob> m_eobs;
    std::vector<std::size_t> m_byDate; // the dated EOBs, ordered by midnight
};
