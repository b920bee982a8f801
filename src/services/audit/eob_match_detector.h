#pragma once

#include "database/tables.h"
#include "services/audit/audit_flag.h"

#include <vector>

/// The audit's first stage: every bill against the EOBs dated within three days of it.
class EobMatchDetector {
public:
    struct Outcome {
        std::vector<AuditFlag> flags; // in bill order
        int matched = 0;
        int missing = 0;
        int mismatched = 0;
    };
    /// "MISSING_EOB" for a bill without an EOB in the window, "EOB_MISMATCH" for one whose amount
    /// fits none of them.
    static Outcome detect(const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs);
};
