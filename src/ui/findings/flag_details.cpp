#include "ui/findings/flag_details.h"

#include "ui/findings/flag_type_style.h"

#include <QHash>

std::optional<nlohmann::ordered_json> FlagDetails::_getDetails(const std::optional<QString> &detailsJson)
{
    if (!detailsJson)
        return std::nullopt;
    const QByteArray utf8 = detailsJson->toUtf8();
    auto parsed = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

QString FlagDetails::textForm(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_array()) {
        QStringList parts;
        for (const auto &element : value)
            parts << textForm(element);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList parts;
        for (const auto &[k, v] : value.items())
            parts << QString::fromStdString(k) + QStringLiteral(": ") + textForm(v);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Numbers keep the stored form (125.0 stays 125.0); true, false and null are words.
    return QString::fromStdString(value.dump());
}

QString FlagDetails::formatLabel(const QString &key)
{
    static const QHash<QString, QString> fixed {
        {QStringLiteral("doubleChargeCount"), QStringLiteral("Double Charge Count")},
        {QStringLiteral("doubleChargeBillIds"), QStringLiteral("Double Charge Bill IDs")},
        {QStringLiteral("duplicateCount"), QStringLiteral("Duplicate Count")},
        {QStringLiteral("duplicateBillIds"), QStringLiteral("Duplicate Bill IDs")},
        {QStringLiteral("eobAmounts"), QStringLiteral("EOB Amounts")},
        {QStringLiteral("billCodes"), QStringLiteral("Bill Codes")},
    };
    const auto it = fixed.constFind(key);
    if (it != fixed.cend())
        return *it;
    QString spaced;
    spaced.reserve(key.size() + 8);
    for (const QChar c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            spaced += QLatin1Char(' ');
        spaced += c;
    }
    if (!spaced.isEmpty() && spaced.at(0).toLower() == spaced.at(0))
        return spaced.at(0).toUpper() + spaced.mid(1);
    return spaced.trimmed();
}

namespace {
AppIcons::Glyph iconForKey(const QString &key)
{
    if (key == QLatin1String("provider"))
        return FlagGlyphs::hospital;
    if (key == QLatin1String("billDate") || key == QLatin1String("visitDateFull"))
        return FlagGlyphs::calendar;
    if (key == QLatin1String("amount") || key == QLatin1String("billAmount"))
        return FlagGlyphs::money;
    if (key == QLatin1String("reason"))
        return FlagGlyphs::info;
    if (key == QLatin1String("ruleId"))
        return FlagGlyphs::rule;
    if (key == QLatin1String("code1") || key == QLatin1String("code2"))
        return FlagGlyphs::code;
    if (key == QLatin1String("description"))
        return AppIcons::description;
    return FlagGlyphs::dot;
}
} // namespace

std::vector<FlagDetails::Row> FlagDetails::_buildDetailItems(const nlohmann::ordered_json &details)
{
    std::vector<Row> rows;
    if (!details.is_object())
        return rows;
    for (const auto &[k, value] : details.items()) {
        const QString key = QString::fromStdString(k);
        if (key == QLatin1String("providerMismatch") || key == QLatin1String("billProviderNormalized")
            || key == QLatin1String("relatedFilePaths"))
            continue;
        if (key == QLatin1String("eobAmounts") || key == QLatin1String("billCodes")
            || key == QLatin1String("duplicateBillIds")) {
            if (!value.is_array())
                continue;
            QStringList parts;
            for (const auto &element : value)
                parts << textForm(element);
            rows.push_back(Row {key, formatLabel(key), parts.join(QStringLiteral(", ")), FlagGlyphs::list});
            continue;
        }
        rows.push_back(Row {key, formatLabel(key), textForm(value), iconForKey(key)});
    }
    return rows;
}

bool FlagDetails::hasRelatedFiles(const nlohmann::ordered_json &details)
{
    // A key holding null counts as having no value.
    return details.is_object() && details.contains("relatedFilePaths") && !details["relatedFilePaths"].is_null();
}

QStringList FlagDetails::relatedFilePaths(const nlohmann::ordered_json &details)
{
    QStringList paths;
    if (!hasRelatedFiles(details))
        return paths;
    const auto &value = details["relatedFilePaths"];
    if (!value.is_array())
        return paths;
    for (const auto &element : value)
        if (element.is_string())
            paths << QString::fromStdString(element.get<std::string>());
    return paths;
}
