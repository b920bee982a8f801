/*
 * Turns a flag's stored details JSON into the rows, labels and short texts a flag card shows.
 * _getDetails parses the text into an ordered object. _buildDetailItems walks its keys in text
 * order, looks each one up in the keyForms table for a label, a Kind and an icon, and formats the
 * value with valueText, which falls back to textForm. Empty values and repeated labels are
 * dropped. billLine, whatToDo and passedAppealDeadline reuse the same formatting and deadline
 * test, and all of them share the static key and abbreviation tables.
 */
#include "ui/findings/flag_details.h"

#include "base/display_format.h"
#include "ui/findings/flag_type_style.h"

#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace {

// Chooses how valueText turns a value into words; hidden keys never produce a row.
enum class Kind { text, sentence, money, moneyList, date, deadline, billIds, count, list, fileName, fileNames, hidden };

// One entry of the key table. The label is empty only for hidden keys, and _buildDetailItems also
// uses it to spot two keys that mean the same thing.
struct KeyForm {
    QString label;
    Kind kind;
    AppIcons::Glyph icon;
};

// The keys the audit writes, with the words a patient reads for them. A key not listed here is
// shown under its own words in sentence case.
const QHash<QString, KeyForm> &keyForms()
{
    // A function-local static, built once on the first call. Several keys share one label
    // ("Provider", "Amount billed", "Service date"), and _buildDetailItems shows only the first of
    // them that has a value.
    static const QHash<QString, KeyForm> forms {
        {QStringLiteral("reason"), {QStringLiteral("What the audit found"), Kind::sentence, FlagGlyphs::info}},
        {QStringLiteral("provider"), {QStringLiteral("Provider"), Kind::text, FlagGlyphs::hospital}},
        {QStringLiteral("billProvider"), {QStringLiteral("Provider"), Kind::text, FlagGlyphs::hospital}},
        {QStringLiteral("payer"), {QStringLiteral("Insurer"), Kind::text, FlagGlyphs::hospital}},
        {QStringLiteral("amount"), {QStringLiteral("Amount billed"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("billAmount"), {QStringLiteral("Amount billed"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("billedAmount"), {QStringLiteral("Amount billed"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("charge"), {QStringLiteral("Charge for this service"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("amountDue"), {QStringLiteral("The bill asks you to pay"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("eobPatientShare"), {QStringLiteral("The EOB says you owe"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("difference"), {QStringLiteral("Difference"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("tolerance"),
            {QStringLiteral("Difference allowed for rounding"), Kind::money, FlagGlyphs::money}},
        {QStringLiteral("eobAmounts"), {QStringLiteral("Amounts on the EOB"), Kind::moneyList, FlagGlyphs::list}},
        {QStringLiteral("billDate"), {QStringLiteral("Service date"), Kind::date, FlagGlyphs::calendar}},
        {QStringLiteral("date"), {QStringLiteral("Service date"), Kind::date, FlagGlyphs::calendar}},
        {QStringLiteral("serviceDate"), {QStringLiteral("Service date"), Kind::date, FlagGlyphs::calendar}},
        {QStringLiteral("visitDateFull"), {QStringLiteral("Service date"), Kind::date, FlagGlyphs::calendar}},
        {QStringLiteral("appealDeadline"), {QStringLiteral("Appeal deadline"), Kind::deadline, FlagGlyphs::calendar}},
        {QStringLiteral("effectiveDate"), {QStringLiteral("Rule in force since"), Kind::date, FlagGlyphs::calendar}},
        {QStringLiteral("deletionDate"), {QStringLiteral("Rule withdrawn on"), Kind::date, FlagGlyphs::calendar}},
        {QStringLiteral("code"), {QStringLiteral("Service code"), Kind::text, FlagGlyphs::code}},
        {QStringLiteral("code1"), {QStringLiteral("Code billed"), Kind::text, FlagGlyphs::code}},
        {QStringLiteral("code2"), {QStringLiteral("Billed with code"), Kind::text, FlagGlyphs::code}},
        {QStringLiteral("billCodes"), {QStringLiteral("Codes on the bill"), Kind::list, FlagGlyphs::list}},
        {QStringLiteral("billCodeType"), {QStringLiteral("Code system"), Kind::text, FlagGlyphs::code}},
        {QStringLiteral("billModifiers"), {QStringLiteral("Modifiers on the bill"), Kind::list, FlagGlyphs::list}},
        {QStringLiteral("services"), {QStringLiteral("Services"), Kind::list, FlagGlyphs::list}},
        {QStringLiteral("description"), {QStringLiteral("About this rule"), Kind::sentence, AppIcons::description}},
        {QStringLiteral("ruleId"), {QStringLiteral("Rule"), Kind::text, FlagGlyphs::rule}},
        {QStringLiteral("ruleSource"), {QStringLiteral("Rule file"), Kind::fileName, FlagGlyphs::rule}},
        {QStringLiteral("indicatorMeaning"),
            {QStringLiteral("When the codes may go together"), Kind::sentence, FlagGlyphs::rule}},
        {QStringLiteral("remark"), {QStringLiteral("Insurer's remark"), Kind::text, FlagGlyphs::info}},
        {QStringLiteral("eobFile"), {QStringLiteral("EOB file"), Kind::fileName, FlagGlyphs::image}},
        {QStringLiteral("eobFiles"), {QStringLiteral("EOB files"), Kind::fileNames, FlagGlyphs::image}},
        {QStringLiteral("billFile"), {QStringLiteral("Bill file"), Kind::fileName, FlagGlyphs::image}},
        {QStringLiteral("duplicateCount"), {QStringLiteral("Bills alike"), Kind::count, FlagGlyphs::fileCopy}},
        {QStringLiteral("duplicateBillIds"), {QStringLiteral("Bills"), Kind::billIds, FlagGlyphs::list}},
        {QStringLiteral("doubleChargeCount"),
            {QStringLiteral("Bills with this amount"), Kind::count, FlagGlyphs::currencyExchange}},
        {QStringLiteral("doubleChargeBillIds"), {QStringLiteral("Bills"), Kind::billIds, FlagGlyphs::list}},
        // For the program only: the card shows the comparison in its own control, the files as
        // tiles, and the indicator's meaning instead of its number.
        {QStringLiteral("eobMatchStatus"), {QString(), Kind::hidden, FlagGlyphs::dot}},
        {QStringLiteral("providerMismatch"), {QString(), Kind::hidden, FlagGlyphs::dot}},
        {QStringLiteral("billProviderNormalized"), {QString(), Kind::hidden, FlagGlyphs::dot}},
        {QStringLiteral("relatedFilePaths"), {QString(), Kind::hidden, FlagGlyphs::dot}},
        {QStringLiteral("modifierIndicator"), {QString(), Kind::hidden, FlagGlyphs::dot}},
    };
    return forms;
}

// Only JSON strings give text, trimmed; a number or object gives empty, so a non-string date or
// path shows nothing.
QString text(const nlohmann::ordered_json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
}

/// A stored phrase as a sentence: capital first letter, full stop at the end.
QString sentence(QString s)
{
    // Example: "claim denied " becomes "Claim denied." and "Why?" is left as it is.
    s = s.trimmed();
    if (s.isEmpty())
        return s;
    // Safe to index because the empty case has already returned.
    s[0] = s.at(0).toUpper();
    const QChar last = s.back();
    if (last != QLatin1Char('.') && last != QLatin1Char('!') && last != QLatin1Char('?'))
        s += QLatin1Char('.');
    return s;
}

// Numbers are shown as dollars; a string such as "640" is not parsed and is shown as it is
// written.
QString money(const nlohmann::ordered_json &value)
{
    return value.is_number() ? DisplayFormat::dollars(value.get<double>()) : FlagDetails::textForm(value);
}

QString fileName(const nlohmann::ordered_json &value)
{
    const QString path = text(value);
    // QFileInfo keeps only the last path component, so "/scans/eob.pdf" is shown as "eob.pdf".
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

// Skipping empty parts keeps nulls from leaving gaps: "a", "", "b" joins to "a, b".
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral(", "));
}

// Returns empty whenever there is nothing to say, and the caller treats that as "no row". Only the
// deadline case uses details and today.
QString valueText(
    Kind kind, const nlohmann::ordered_json &value, const nlohmann::ordered_json &details, const QDate &today)
{
    QStringList parts;
    switch (kind) {
    case Kind::hidden:
        return QString();
    case Kind::sentence:
        return sentence(FlagDetails::textForm(value));
    case Kind::money:
        return money(value);
    case Kind::moneyList:
        // A lone scalar under a list key is formatted as one amount instead of being dropped.
        if (!value.is_array())
            return money(value);
        for (const auto &e : value)
            parts << money(e);
        return joined(parts);
    case Kind::date:
        return DisplayFormat::dateText(text(value));
    case Kind::deadline:
        // The deadline is read from the details' "appealDeadline" and not from value. With an
        // invalid today, as billLine passes, it is never reported as passed.
        if (const auto passed = FlagDetails::passedAppealDeadline(details, today))
            return DisplayFormat::date(*passed) + QStringLiteral(" (passed)");
        return DisplayFormat::dateText(text(value));
    case Kind::billIds:
        if (!value.is_array())
            return FlagDetails::textForm(value);
        for (const auto &e : value)
            parts << (e.is_number_integer() ? QStringLiteral("#") + QString::number(e.get<qint64>())
                                            : FlagDetails::textForm(e));
        return joined(parts);
    case Kind::count:
        return FlagDetails::textForm(value);
    case Kind::fileName:
        return fileName(value);
    case Kind::fileNames:
        if (!value.is_array())
            return fileName(value);
        for (const auto &e : value)
            parts << fileName(e);
        return joined(parts);
    // Lists and plain text use textForm, which joins array elements with commas.
    case Kind::list:
    case Kind::text:
        break;
    }
    return FlagDetails::textForm(value);
}

} // namespace

std::optional<nlohmann::ordered_json> FlagDetails::_getDetails(const std::optional<QString> &detailsJson)
{
    if (!detailsJson)
        return std::nullopt;
    const QByteArray utf8 = detailsJson->toUtf8();
    // Parsing without exceptions turns malformed text into a discarded value instead of a throw,
    // so bad input yields nullopt.
    auto parsed = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    // A valid array or scalar is rejected too, because every caller reads the details by key.
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

QString FlagDetails::textForm(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).trimmed();
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No");
    // Integers go through the user's locale, so 1234 may be shown with a group separator, for
    // example "1,234".
    if (value.is_number_integer() || value.is_number_unsigned())
        return DisplayFormat::userLocale().toString(value.get<qint64>());
    if (value.is_number()) {
        const double v = value.get<double>();
        // A whole double under 1e15 in magnitude is printed as an integer, so 3.0 becomes "3".
        // Others, including NaN and infinity, use 12 significant digits, which turns
        // 0.30000000000000004 into "0.3".
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            return DisplayFormat::userLocale().toString(qint64(v));
        return DisplayFormat::userLocale().toString(v, 'g', 12);
    }
    QStringList parts;
    if (value.is_array()) {
        for (const auto &element : value)
            parts << textForm(element);
    } else if (value.is_object()) {
        // Nested objects become "Label: value" pairs. Each inner key goes through formatLabel, and
        // pairs whose value is empty are skipped.
        for (const auto &[k, v] : value.items()) {
            const QString inner = textForm(v);
            if (!inner.isEmpty())
                parts << formatLabel(QString::fromStdString(k)) + QStringLiteral(": ") + inner;
        }
    }
    return joined(parts);
}

QString FlagDetails::formatLabel(const QString &key)
{
    const auto it = keyForms().constFind(key);
    // Hidden keys have an empty label, so they fall through to the generated label.
    if (it != keyForms().cend() && !it->label.isEmpty())
        return it->label;
    QString spaced;
    spaced.reserve(key.size() + 8);
    for (const QChar c : key) {
        // A space goes before a capital only when the previous character is not a capital, so runs
        // of capitals stay together. A space also goes between a letter and a digit: "visitCount2"
        // becomes "visit Count 2".
        if (c.isUpper() && !spaced.isEmpty() && !spaced.back().isUpper())
            spaced += QLatin1Char(' ');
        else if (c.isDigit() && !spaced.isEmpty() && spaced.back().isLetter())
            spaced += QLatin1Char(' ');
        spaced += c;
    }
    // Words after the first in lower case, except abbreviations ("EOB").
    QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QHash<QString, QString> abbreviations {{QStringLiteral("eob"), QStringLiteral("EOB")},
        {QStringLiteral("id"), QStringLiteral("ID")}, {QStringLiteral("ids"), QStringLiteral("IDs")},
        {QStringLiteral("cpt"), QStringLiteral("CPT")}};
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString &w = words[i];
        // A word of two or more capitals keeps its case after the first position. Known
        // abbreviations win over every other rule: "cptCode" becomes "CPT code" and "billIds"
        // becomes "Bill IDs".
        const bool abbreviation = w.size() > 1 && w == w.toUpper();
        if (const auto a = abbreviations.constFind(w.toLower()); a != abbreviations.cend())
            w = *a;
        else if (i == 0)
            w[0] = w.at(0).toUpper();
        else if (!abbreviation)
            w = w.toLower();
    }
    return words.join(QLatin1Char(' '));
}

// Anything but an object gives no rows. Unknown keys get a generated label, the text kind and the
// dot icon.
std::vector<FlagDetails::Row> FlagDetails::_buildDetailItems(const nlohmann::ordered_json &details, const QDate &today)
{
    std::vector<Row> rows;
    if (!details.is_object())
        return rows;
    QStringList labelsTaken;
    for (const auto &[k, value] : details.items()) {
        const QString key = QString::fromStdString(k);
        const auto it = keyForms().constFind(key);
        const KeyForm form = it != keyForms().cend() ? *it : KeyForm {formatLabel(key), Kind::text, FlagGlyphs::dot};
        if (form.kind == Kind::hidden)
            continue;
        const QString shown = valueText(form.kind, value, details, today);
        // A null, an empty text or an empty list says nothing: no row rather than "null".
        if (shown.isEmpty())
            continue;
        // Two keys with one meaning (the bill's date under two names) are said once.
        if (labelsTaken.contains(form.label))
            continue;
        labelsTaken << form.label;
        rows.push_back(Row {key, form.label, shown, form.icon});
    }
    return rows;
}

// An empty array, or a value that is not an array, still counts as present. relatedFilePaths then
// returns an empty list for it.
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
    // Non-string elements are skipped. Paths are kept in full and untrimmed, unlike the file names
    // shown in rows.
    for (const auto &element : value)
        if (element.is_string())
            paths << QString::fromStdString(element.get<std::string>());
    return paths;
}

std::optional<QDate> FlagDetails::passedAppealDeadline(const nlohmann::ordered_json &details, const QDate &today)
{
    if (!details.is_object() || !details.contains("appealDeadline"))
        return std::nullopt;
    // Only ISO dates such as "2024-07-15" are read; anything else is treated as no deadline.
    const QDate deadline = QDate::fromString(text(details["appealDeadline"]), Qt::ISODate);
    // A deadline on today itself has not passed yet, because `>=` keeps it.
    if (!deadline.isValid() || !today.isValid() || deadline >= today)
        return std::nullopt;
    return deadline;
}

QString FlagDetails::whatToDo(
    const QString &flagType, const QString &typeAdvice, const nlohmann::ordered_json &details, const QDate &today)
{
    // Only a denied service whose deadline has passed gets different advice; every other case
    // returns typeAdvice unchanged.
    if (flagType == QLatin1String("DENIED_SERVICE")) {
        if (const auto passed = passedAppealDeadline(details, today))
            return QStringLiteral("The appeal deadline on the EOB, ") + DisplayFormat::date(*passed)
                + QStringLiteral(", has passed. Call your insurer anyway: ask why the service was denied and "
                                 "whether the claim can still be reviewed or sent back to the provider to "
                                 "correct. Do not pay the provider for it until you know.");
    }
    return typeAdvice;
}

QString FlagDetails::billLine(const std::optional<nlohmann::ordered_json> &details, qint64 billId)
{
    // The lowercase form appears only inside the parentheses; on its own the line reads "Bill #".
    const QString number = QStringLiteral("bill #") + QString::number(billId);
    if (!details || !details->is_object())
        return QStringLiteral("Bill #") + QString::number(billId);
    // Tries the keys in the order given and returns the first one whose formatted text is
    // non-empty, so a null "provider" falls through to "billProvider".
    const auto first = [&](std::initializer_list<const char *> keys, Kind kind) {
        for (const char *key : keys)
            if (details->contains(key)) {
                const QString shown = valueText(kind, (*details)[key], *details, QDate());
                if (!shown.isEmpty())
                    return shown;
            }
        return QString();
    };
    QStringList parts;
    // Example: {"billProvider": "Valley Clinic", "amountDue": 640} with id 9 gives "Valley Clinic
    // · " followed by the amount in dollars and " (bill #9)". There is no date part because no
    // date key is present.
    for (const QString &part :
        {first({"provider", "billProvider"}, Kind::text), first({"amount", "billAmount", "amountDue"}, Kind::money),
            first({"date", "billDate", "serviceDate"}, Kind::date)})
        if (!part.isEmpty())
            parts << part;
    const QString named = parts.join(QStringLiteral(" · "));
    if (named.isEmpty())
        return QStringLiteral("Bill #") + QString::number(billId);
    return named + QStringLiteral(" (") + number + QLatin1Char(')');
}
