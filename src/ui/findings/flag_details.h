#pragma once

#include "design_system/app_icons.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

/// What a flag card shows of a flag's details JSON: its rows in plain words, and its related
/// files. A patient reads these, so no key, no null, no bracket and no stored path reaches them:
/// amounts are money, dates are dates, bill ids are "#4", files are their names.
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
    /// The rows in the order of the JSON text; empty values and the ones only the program needs
    /// are left out. A deadline before `today` says it has passed.
    static std::vector<Row> _buildDetailItems(
        const nlohmann::ordered_json &details, const QDate &today = QDate::currentDate());
    /// "relatedFilePaths" when it is an array: its text elements in order.
    static QStringList relatedFilePaths(const nlohmann::ordered_json &details);
    /// Whether the details have a "relatedFilePaths" value at all (the "Related files" line).
    static bool hasRelatedFiles(const nlohmann::ordered_json &details);
    /// The appeal deadline of the details when it is a date before `today`.
    static std::optional<QDate> passedAppealDeadline(const nlohmann::ordered_json &details, const QDate &today);
    /// The "What to do" text of a flag: the type's own advice, unless the details change it (a
    /// denial whose appeal deadline has passed cannot be told to appeal before it).
    static QString whatToDo(const QString &flagType, const QString &typeAdvice, const nlohmann::ordered_json &details,
        const QDate &today = QDate::currentDate());

    /// The bill a flag is about, as a person names it: provider, amount and service date from the
    /// details, then its number ("Valley Clinic · $640.00 · Jul 15, 2024 (bill #9)"); "Bill #9"
    /// when the details name none of them.
    static QString billLine(const std::optional<nlohmann::ordered_json> &details, qint64 billId);

    /// A label for a key the card has no word for: its words in sentence case ("billAmount" is
    /// "Bill amount").
    static QString formatLabel(const QString &key);
    /// A value in plain words: texts unchanged, lists joined by commas, true and false as "Yes"
    /// and "No", whole numbers without a decimal point; empty for null.
    static QString textForm(const nlohmann::ordered_json &value);
};
