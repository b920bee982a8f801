#pragma once

#include "database/tables.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

/// The findings view's search, type and date filters and its sort, over one loaded set of flags.
/// A set is immutable once made, so a filter pass can run on a worker thread while the view keeps
/// the set for painting.
class FlagFilter {
public:
    struct Criteria {
        QString search; // matched in lower case, not trimmed
        std::optional<QString> flagType; // exact type text
        std::optional<QDateTime> startDate;
        std::optional<QDateTime> endDate;
        QString sortBy = QStringLiteral("Date"); // "Date" (id, highest first) or "Type"
    };

    /// The flags in the store's order, with the lower-cased texts the search reads made once.
    struct FlagSet {
        explicit FlagSet(std::vector<FlagsLocalData> rows);
        std::vector<FlagsLocalData> flags;
        std::vector<QString> lowerType;
        std::vector<QString> lowerDetails;
    };
    using SharedSet = std::shared_ptr<const FlagSet>;

    /// Indexes into `set.flags` of the flags that pass, in display order.
    static std::vector<int> apply(const FlagSet &set, const Criteria &criteria);
};
