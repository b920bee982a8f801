#pragma once

#include "database/tables.h"
#include "services/audit/audit_flag.h"

#include <vector>

/// The services of each bill against the lines of its EOBs (same provider, within three days):
/// what the bill asks beyond the patient's share, services the insurer denied, and billed
/// services that no EOB lists. The denials of an EOB that no stored bill goes with are findings of
/// their own, tied to the EOB.
class EobLineMatchDetector {
public:
    struct Outcome {
        // Each in bill order; the denials of EOBs without a bill follow in EOB order.
        std::vector<AuditFlag> shareFlags; // "PATIENT_SHARE_MISMATCH"
        std::vector<AuditFlag> deniedFlags; // "DENIED_SERVICE"
        std::vector<AuditFlag> notOnEobFlags; // "SERVICE_NOT_ON_EOB"
        int billsWithEobs = 0;
        int servicesBilled = 0; // codes of bills that have EOBs with service lines
        int servicesMatched = 0; // of those, the ones an EOB line lists
    };
    static Outcome detect(const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs);
};
