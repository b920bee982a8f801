#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

/// Reads the values of the structured EOB form (EobFields::toJson) out of its JSON objects, by
/// one of two rules for a value of the wrong type. A missing key or null is none under both.
class EobLineJson {
public:
    enum class Rule {
        /// A value of the wrong type is none: the rows read back into EobFields.
        Forgiving,
        /// A value of the wrong type throws std::runtime_error naming the key and the value: the
        /// report's EOB table, which drops the rest of an EOB from its first bad value.
        Strict,
    };

    /// The text at `key`.
    static std::optional<QString> text(const nlohmann::ordered_json &object, const char *key, Rule rule);
    /// The whole number of cents at `key` (a real number is of the wrong type).
    static std::optional<qint64> cents(const nlohmann::ordered_json &object, const char *key, Rule rule);
};
