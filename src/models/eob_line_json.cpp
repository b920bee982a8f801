/*
 * Reads one text, or one whole number of cents, from a JSON object by key. Both functions treat a
 * missing key or a null as none, and the rule decides only what a wrongly typed value does.
 */
#include "models/eob_line_json.h"

#include <stdexcept>
#include <string>

std::optional<QString> EobLineJson::text(const nlohmann::ordered_json &object, const char *key, Rule rule)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        if (rule == Rule::Strict)
            throw std::runtime_error(std::string("\"") + key + "\" is not a text: " + it->dump());
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> EobLineJson::cents(const nlohmann::ordered_json &object, const char *key, Rule rule)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // A real number such as 12.5, or even 12.0, fails this test and counts as the wrong type.
    if (!it->is_number_integer()) {
        if (rule == Rule::Strict)
            throw std::runtime_error(std::string("\"") + key + "\" is not an integer: " + it->dump());
        return std::nullopt;
    }
    return it->get<qint64>();
}
