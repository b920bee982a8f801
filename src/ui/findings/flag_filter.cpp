/*
 * Filters and sorts a list of flags without copying them. A FlagSet lowercases each flag's type
 * and details text once, so apply can run many searches against it. apply returns indices into
 * set.flags for the flags that match the search text, the exact type and the widened date window.
 * The indices are sorted by type or by descending id.
 */
#include "ui/findings/flag_filter.h"

#include <algorithm>

// lowerType and lowerDetails run parallel to flags and share their indices; missing details become
// an empty string.
FlagFilter::FlagSet::FlagSet(std::vector<FlagsLocalData> rows) : flags(std::move(rows))
{
    lowerType.reserve(flags.size());
    lowerDetails.reserve(flags.size());
    for (const auto &f : flags) {
        lowerType.push_back(f.flagType.toLower());
        lowerDetails.push_back(f.detailsJson ? f.detailsJson->toLower() : QString());
    }
}

std::vector<int> FlagFilter::apply(const FlagSet &set, const Criteria &criteria)
{
    const QString q = criteria.search.toLower();
    // Day bounds are exclusive and a day wide on each side of the chosen range.
    const std::optional<QDateTime> after
        = criteria.startDate ? std::optional<QDateTime>(criteria.startDate->addSecs(-24 * 3600)) : std::nullopt;
    const std::optional<QDateTime> before
        = criteria.endDate ? std::optional<QDateTime>(criteria.endDate->addSecs(24 * 3600)) : std::nullopt;
    std::vector<int> kept;
    kept.reserve(set.flags.size());
    for (int i = 0; i < int(set.flags.size()); ++i) {
        const auto &f = set.flags[size_t(i)];
        // The search is a case-blind substring match on the type or on the raw details JSON, so
        // key names match as well as values.
        if (!q.isEmpty() && !set.lowerType[size_t(i)].contains(q) && !set.lowerDetails[size_t(i)].contains(q))
            continue;
        if (criteria.flagType && f.flagType != *criteria.flagType)
            continue;
        if (after && !(f.createdAt > *after))
            continue;
        if (before && !(f.createdAt < *before))
            continue;
        kept.push_back(i);
    }
    // Any sortBy other than "Type" sorts by descending id. The type comparison is case-sensitive.
    if (criteria.sortBy == QLatin1String("Type")) {
        // Stable, so flags of one type keep the store's order.
        std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
            return QString::compare(set.flags[size_t(a)].flagType, set.flags[size_t(b)].flagType, Qt::CaseSensitive)
                < 0;
        });
    } else {
        std::stable_sort(
            kept.begin(), kept.end(), [&](int a, int b) { return set.flags[size_t(a)].id > set.flags[size_t(b)].id; });
    }
    return kept;
}
