#pragma once

#include "database/tables.h"
#include "models/code_pair_edit_table.h"
#include "services/audit/audit_flag.h"

#include <memory>
#include <vector>

/// The rules stage's check against published code-pair edits: a bill that lists both codes of an
/// edit in force on its service date is flagged when the edit's modifier indicator is 0, and when
/// it is 1 unless either code carries a distinct-service modifier; indicator 9 never flags. A bill
/// without a readable service date is held against the edits that have no deletion date.
class CodePairEditDetector {
public:
    /// "UNBUNDLING_SUSPECT" flags, per bill in bill order, then per table, then per code pair in
    /// the order of the bill's codes.
    static std::vector<AuditFlag> detect(
        const std::vector<BillsLocalData> &bills, const std::vector<std::shared_ptr<const CodePairEditTable>> &tables);
    /// The modifier indicator in plain words.
    static QString indicatorMeaning(quint8 indicator);
};
