/*
 * Converts ParsedFields to and from its stored JSON form and derives changed copies of it. Every
 * method copies the Fields struct and returns a new ParsedFields, so no object is changed in
 * place. toJson always writes seven keys, null when absent, and writes four more only when they
 * differ from their defaults. fromJson treats a missing key and a null alike but throws
 * AppException on a wrong type. Dates pass through formatDateTime and parseDateTime, which share
 * the shift between QDate's year numbering, which has no year 0, and the written one.
 */
#include "models/parsed_fields.h"

#include "base/app_exception.h"

#include <QRegularExpression>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// The length is passed explicitly, so embedded NUL characters survive the copy.
std::string toUtf8(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

Json optString(const std::optional<QString> &s)
{
    return s ? Json(toUtf8(*s)) : Json(nullptr);
}

// QDate counts 1 BC as year -1; the written form counts it as year 0.
int writtenYear(int qdateYear)
{
    // For example, QDate's -1 (1 BC) becomes 0 and -2 becomes -1; positive years are unchanged.
    return qdateYear > 0 ? qdateYear : qdateYear + 1;
}
int qdateYear(int writtenYear)
{
    // The inverse of writtenYear: written 0 becomes QDate's -1.
    return writtenYear > 0 ? writtenYear : writtenYear - 1;
}

const Json *member(const Json &json, const char *key)
{
    const auto it = json.find(key);
    // A null counts as missing, so callers read "key": null exactly like an absent key.
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> readString(const Json &json, const char *key)
{
    const Json *v = member(json, key);
    if (!v)
        return std::nullopt;
    // A value that is present but not a string throws rather than being ignored.
    if (!v->is_string())
        throw AppException(QStringLiteral("Invalid parsed fields: \"%1\" is not a string").arg(QLatin1String(key)));
    return QString::fromStdString(v->get_ref<const std::string &>());
}

std::optional<qint64> readCents(const Json &json, const char *key)
{
    const Json *v = member(json, key);
    if (!v)
        return std::nullopt;
    // Signed integers pass as they are; unsigned ones pass only up to qint64's maximum. 2^63, 1.5
    // or "12" all throw.
    if (v->is_number_integer() && !v->is_number_unsigned())
        return v->get<qint64>();
    if (v->is_number_unsigned() && v->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(v->get<quint64>());
    throw AppException(QStringLiteral("Invalid parsed fields: \"%1\" is not an integer").arg(QLatin1String(key)));
}

} // namespace

// Only fields set in changes replace the old ones, so copyWith can set a field but cannot empty
// it.
ParsedFields ParsedFields::copyWith(const Changes &changes) const
{
    Fields f = m_f;
    if (changes.provider)
        f.provider = changes.provider;
    if (changes.codeType)
        f.codeType = changes.codeType;
    if (changes.codes)
        f.codes = changes.codes;
    if (changes.amountCents)
        f.amountCents = changes.amountCents;
    if (changes.detectedDate)
        f.detectedDate = changes.detectedDate;
    if (changes.description)
        f.description = changes.description;
    if (changes.visitName)
        f.visitName = changes.visitName;
    if (changes.amountDueCents)
        f.amountDueCents = changes.amountDueCents;
    if (changes.notRead)
        f.notRead = changes.notRead;
    if (changes.userFields)
        f.userFields = changes.userFields;
    if (changes.serviceDateRead)
        f.serviceDateRead = changes.serviceDateRead;
    return ParsedFields(std::move(f));
}

ParsedFields ParsedFields::withUserFields(const QStringList &names) const
{
    // Merges, drops duplicates and sorts: {"provider"} plus {"codes", "provider"} gives {"codes",
    // "provider"}. An empty result is stored as none, so toJson leaves the key out.
    QStringList all = userFields();
    for (const QString &name : names) {
        if (!all.contains(name))
            all.append(name);
    }
    all.sort();
    Fields f = m_f;
    if (all.isEmpty())
        f.userFields.reset();
    else
        f.userFields = all;
    return ParsedFields(std::move(f));
}

ParsedFields ParsedFields::keepingUserFields(const ParsedFields &reading) const
{
    // With no user fields the reading is returned whole, including any userFields of its own.
    if (!m_f.userFields)
        return reading;
    Fields f = reading.m_f;
    // visitName and notRead have no keep check and always come from the reading.
    const auto keep = [this](const char *name) { return isUserField(QLatin1String(name)); };
    if (keep("provider"))
        f.provider = m_f.provider;
    // Keeping codes also keeps their codeType, so a kept code list is never paired with a newly
    // read type.
    if (keep("codes")) {
        f.codes = m_f.codes;
        f.codeType = m_f.codeType;
    }
    if (keep("codeType"))
        f.codeType = m_f.codeType;
    if (keep("amountCents"))
        f.amountCents = m_f.amountCents;
    // The name "serviceDate" covers both the date and the flag saying whether it was read.
    if (keep("serviceDate")) {
        f.detectedDate = m_f.detectedDate;
        f.serviceDateRead = m_f.serviceDateRead;
    }
    if (keep("description"))
        f.description = m_f.description;
    if (keep("amountDueCents"))
        f.amountDueCents = m_f.amountDueCents;
    // The user's list always replaces the one in the reading.
    f.userFields = m_f.userFields;
    return ParsedFields(std::move(f));
}

Json ParsedFields::toJson() const
{
    // ordered_json keeps insertion order, so the keys come out in the order written below.
    Json j = Json::object();
    j["provider"] = optString(m_f.provider);
    j["codeType"] = optString(m_f.codeType);
    j["codes"] = optString(m_f.codes);
    j["amountCents"] = m_f.amountCents ? Json(*m_f.amountCents) : Json(nullptr);
    j["detectedDate"] = m_f.detectedDate ? Json(toUtf8(formatDateTime(*m_f.detectedDate))) : Json(nullptr);
    j["description"] = optString(m_f.description);
    j["visitName"] = optString(m_f.visitName);
    // Each of the four later keys is written only when set and non-default: notRead only when
    // true, serviceDateRead only when false.
    if (m_f.amountDueCents)
        j["amountDueCents"] = *m_f.amountDueCents;
    if (m_f.notRead.value_or(false))
        j["notRead"] = true;
    if (m_f.userFields && !m_f.userFields->isEmpty()) {
        Json names = Json::array();
        for (const QString &name : *m_f.userFields)
            names.push_back(toUtf8(name));
        j["userFields"] = std::move(names);
    }
    if (!m_f.serviceDateRead.value_or(true))
        j["serviceDateRead"] = false;
    return j;
}

QString ParsedFields::toJsonText() const
{
    // -1 gives compact output with no line breaks; the replace handler substitutes invalid UTF-8
    // instead of throwing.
    return QString::fromStdString(toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

ParsedFields ParsedFields::fromJson(const Json &json)
{
    if (!json.is_object())
        throw AppException(QStringLiteral("Invalid parsed fields: not a JSON object"));
    Fields f;
    f.provider = readString(json, "provider");
    f.codeType = readString(json, "codeType");
    f.codes = readString(json, "codes");
    f.amountCents = readCents(json, "amountCents");
    if (const auto date = readString(json, "detectedDate")) {
        // A date string that parseDateTime rejects throws with the text, rather than being left
        // empty.
        const QDateTime dt = parseDateTime(*date);
        if (!dt.isValid())
            throw AppException(QStringLiteral("Invalid date format: ") + *date);
        f.detectedDate = dt;
    }
    f.description = readString(json, "description");
    f.visitName = readString(json, "visitName");
    f.amountDueCents = readCents(json, "amountDueCents");
    if (const Json *v = member(json, "notRead")) {
        if (!v->is_boolean())
            throw AppException(QStringLiteral("Invalid parsed fields: \"notRead\" is not a boolean"));
        // A stored false reads the same as an absent key, matching toJson, which never writes
        // false.
        if (v->get<bool>())
            f.notRead = true;
    }
    if (const Json *v = member(json, "userFields")) {
        if (!v->is_array())
            throw AppException(QStringLiteral("Invalid parsed fields: \"userFields\" is not a list"));
        QStringList names;
        for (const Json &name : *v) {
            if (!name.is_string())
                throw AppException(QStringLiteral("Invalid parsed fields: \"userFields\" holds a non-text"));
            names.append(QString::fromStdString(name.get_ref<const std::string &>()));
        }
        // For example, ["provider", "codes", "codes"] becomes ["codes", "provider"]; an empty list
        // gives none.
        names.sort();
        names.removeDuplicates();
        if (!names.isEmpty())
            f.userFields = names;
    }
    if (const Json *v = member(json, "serviceDateRead")) {
        if (!v->is_boolean())
            throw AppException(QStringLiteral("Invalid parsed fields: \"serviceDateRead\" is not a boolean"));
        // Only false is kept; true is the default and is left unset.
        if (!v->get<bool>())
            f.serviceDateRead = false;
    }
    return ParsedFields(std::move(f));
}

ParsedFields ParsedFields::fromJsonText(const QString &text)
{
    // With exceptions off, bad input gives a discarded value instead of a parse exception.
    const Json json = Json::parse(toUtf8(text), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        throw AppException(QStringLiteral("Invalid parsed fields: malformed JSON"));
    return fromJson(json);
}

QString ParsedFields::formatDateTime(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    const int year = writtenYear(d.year());
    QString out;
    // Years outside 0 to 9999 get a sign and six digits: written year 12345 gives "+012345", and
    // -5 gives "-000005".
    if (year >= 0 && year <= 9999)
        out = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    else
        out = (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    // For example, 2024-03-07 09:05:00.042 in UTC gives "2024-03-07T09:05:00.042Z"; any other time
    // spec gets no suffix.
    out += QStringLiteral("-%1-%2T%3:%4:%5.%6")
               .arg(d.month(), 2, 10, QLatin1Char('0'))
               .arg(d.day(), 2, 10, QLatin1Char('0'))
               .arg(t.hour(), 2, 10, QLatin1Char('0'))
               .arg(t.minute(), 2, 10, QLatin1Char('0'))
               .arg(t.second(), 2, 10, QLatin1Char('0'))
               .arg(t.msec(), 3, 10, QLatin1Char('0'));
    if (dateTime.timeSpec() == Qt::UTC)
        out += QLatin1Char('Z');
    return out;
}

QDateTime ParsedFields::parseDateTime(const QString &text)
{
    // Groups: 1 year, 2 month, 3 day, 4 to 6 hour, minute and second, 7 fraction, 8 the whole
    // zone, 9 its sign, 10 and 11 its hours and minutes. Dashes and colons are optional.
    static const QRegularExpression re(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    const int year = qdateYear(m.captured(1).toInt());
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    // Absent time groups count as 0, so a plain date reads as midnight.
    const auto part = [&](int group) { return m.capturedLength(group) ? m.captured(group).toInt() : 0; };
    int msec = 0;
    if (m.capturedLength(7))
        msec = QString(m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(part(4), part(5), part(6), msec);
    if (!date.isValid() || !time.isValid())
        return {};
    // Without a zone the time is local.
    if (!m.capturedLength(8))
        return QDateTime(date, time, Qt::LocalTime);
    QDateTime utc(date, time, Qt::UTC);
    if (m.capturedLength(9)) {
        const int offset = (part(10) * 60 + part(11)) * 60;
        // The offset is taken back out to reach UTC: 10:00+02:00 becomes 08:00Z. "Z" sets group 8
        // but not 9, so the time stays as it is.
        utc = utc.addSecs(m.captured(9) == QLatin1String("-") ? offset : -offset);
    }
    return utc;
}
