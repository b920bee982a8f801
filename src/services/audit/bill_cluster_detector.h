#pragma once

#include "database/tables.h"
#include "services/audit/audit_flag.h"

#include <vector>

/// The audit's second and third stages: bills that look alike within three days of each other.
class BillClusterDetector {
public:
    enum class Kind { duplicates, doubleCharges };
    /// "DUPLICATE" (same description) or "DOUBLE_CHARGE" (same amount) flags, in bill order;
    /// `sizeTotal` receives the sum of the cluster sizes.
    static std::vector<AuditFlag> detect(const std::vector<BillsLocalData> &bills, Kind kind, qint64 &sizeTotal);
};
