#pragma once

#include <QString>

#include <nlohmann/json.hpp>

/// The bill id of a finding about an EOB alone (no bill of it is stored); its details name the
/// EOB under "eobId" and "eobFile".
constexpr qint64 kNoBill = 0;

/// A finding of an audit stage, before it is written.
struct AuditFlag {
    qint64 billId;
    nlohmann::ordered_json details;
    QString flagType;
    double score;
};
