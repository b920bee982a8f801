#pragma once

#include <QString>

#include <nlohmann/json.hpp>

/// A finding of an audit stage, before it is written.
struct AuditFlag {
    qint64 billId;
    nlohmann::ordered_json details;
    QString flagType;
    double score;
};
