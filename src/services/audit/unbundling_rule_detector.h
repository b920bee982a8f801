#pragma once

#include "database/tables.h"
#include "models/rule.h"
#include "services/audit/audit_flag.h"

#include <vector>

/// The audit's fourth stage: bills whose codes hold both codes of an unbundling rule.
class UnbundlingRuleDetector {
public:
    /// "UNBUNDLING_SUSPECT" flags, per bill in bill order, per bill in rule order.
    static std::vector<AuditFlag> detect(const std::vector<BillsLocalData> &bills, const std::vector<Rule> &rules);
};
