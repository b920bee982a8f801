#pragma once

#include "design_system/app_icons.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

/// What a flag card shows of a flag's details JSON: its rows, labels and related files.
class FlagDetails {
public:
    struct Row {
        QString key;
        QString label;
        QString value;
        AppIcons::Glyph icon;
    };

    /// The details as an object in text order; none when absent, not JSON or not an object.
    static std::optional<nlohmann::ordered_json> _getDetails(const std::optional<QString> &detailsJson);
    /// The rows in the order of the JSON text.
    static std::vector<Row> _buildDetailItems(const nlohmann::ordered_json &details);
    /// "relatedFilePaths" when it is an array: its text elements in order.
    static QStringList relatedFilePaths(const nlohmann::ordered_json &details);
    /// Whether the details have a "relatedFilePaths" value at all (the "Related Files:" line).
    static bool hasRelatedFiles(const nlohmann::ordered_json &details);

    static QString formatLabel(const QString &key);
    /// A value as the card writes it: strings unchanged, numbers as stored, arrays in brackets.
    static QString textForm(const nlohmann::ordered_json &value);
};
