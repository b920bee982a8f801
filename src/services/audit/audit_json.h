#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

/// Texts as the audit writes them into details JSON.
namespace AuditJson {

inline std::string utf8(const QString &s)
{
    return s.toStdString();
}

inline nlohmann::ordered_json textOrNull(const std::optional<QString> &s)
{
    return s ? nlohmann::ordered_json(utf8(*s)) : nlohmann::ordered_json(nullptr);
}

} // namespace AuditJson
