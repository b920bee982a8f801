/*
 * Turns stored values into the tool's JSON. Small converters write a missing or invalid value as
 * null, and document and eob build whole objects out of them. print writes any result as one line
 * or indented. Json is ordered_json, so keys come out in the order they are set.
 */
#include "cli/cli_json.h"

namespace CliJson {

Json text(const QString &s)
{
    // toStdString yields UTF-8, the encoding nlohmann::json expects of its strings.
    return Json(s.toStdString());
}

Json text(const std::optional<QString> &s)
{
    return s ? text(*s) : Json(nullptr);
}

Json cents(const std::optional<qint64> &c)
{
    return c ? Json(*c) : Json(nullptr);
}

Json day(const QDate &d)
{
    // An invalid date, such as a default-constructed QDate, becomes null rather than an empty
    // text.
    return d.isValid() ? text(d.toString(QStringLiteral("yyyy-MM-dd"))) : Json(nullptr);
}

Json day(const std::optional<QDate> &d)
{
    return d ? day(*d) : Json(nullptr);
}

Json moment(const QDateTime &t)
{
    // Converting to its own offset keeps the wall-clock time but makes Qt::ISODate write the
    // offset, for example 2024-03-15T09:30:00-05:00.
    return t.isValid() ? text(t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate)) : Json(nullptr);
}

Json document(const FileItem &item)
{
    Json j = Json::object();
    j["id"] = text(item.id());
    // A batch is stored under its batch's id; it is shown under the name the window gives it.
    j["name"] = item.isBatch() ? text(QString(QStringLiteral("Bulk Upload (")
                    + QString::number(item.batchFileIds()->size()) + QStringLiteral(" files)")))
                               : text(item.name());
    j["kind"] = item.isBatch() ? Json("batch") : text(DocumentKinds::name(item.kind()));
    j["type"] = text(item.type());
    j["path"] = text(item.path());
    j["serviceDate"] = day(item.serviceDate());
    j["uploadDate"] = moment(item.uploadDate());
    j["views"] = item.views();
    // A batch document names its own batch; a member, the batch it came with.
    j["batchId"] = text(item.batchId());
    if (item.isBatch()) {
        Json ids = Json::array();
        for (const QString &id : *item.batchFileIds())
            ids.push_back(text(id));
        j["members"] = std::move(ids);
    } else {
        j["members"] = nullptr;
    }
    // Both flags are false, not null, for an item with no parsed fields, while "fields" below is
    // null in that case.
    j["notRead"] = item.parsed() && item.parsed()->isNotRead();
    // Without a date of service read, the item is filed under its upload day.
    j["serviceDateRead"] = item.parsed() && item.parsed()->detectedDate() && item.parsed()->serviceDateRead();
    j["fields"] = item.parsed() ? item.parsed()->toJson() : Json(nullptr);
    return j;
}

namespace {
Json line(const EobLine &l)
{
    Json j = Json::object();
    j["date"] = day(l.date);
    j["code"] = text(l.code);
    j["description"] = text(l.description);
    j["billedCents"] = cents(l.billedCents);
    j["allowedCents"] = cents(l.allowedCents);
    j["paidCents"] = cents(l.paidCents);
    j["patientResponsibilityCents"] = cents(l.patientResponsibilityCents);
    j["patientResponsibilityDerived"] = l.patientResponsibilityDerived;
    j["deductibleCents"] = cents(l.deductibleCents);
    j["copayCents"] = cents(l.copayCents);
    j["coinsuranceCents"] = cents(l.coinsuranceCents);
    j["notCoveredCents"] = cents(l.notCoveredCents);
    j["status"] = text(l.status);
    j["remark"] = text(l.remark);
    return j;
}
} // namespace

Json eob(const EobFields &f)
{
    Json j = Json::object();
    j["provider"] = text(f.provider);
    j["payer"] = text(f.payer);
    j["serviceDate"] = day(f.serviceDate);
    j["claimNumber"] = text(f.claimNumber);
    j["amountBilledCents"] = cents(f.amountBilledCents);
    j["allowedCents"] = cents(f.allowedCents);
    j["planPaidCents"] = cents(f.planPaidCents);
    j["patientResponsibilityCents"] = cents(f.patientResponsibilityCents);
    j["patientResponsibilityDerived"] = f.patientResponsibilityDerived;
    j["claimStatus"] = text(f.claimStatus);
    j["remark"] = text(f.remark);
    j["appealDeadline"] = day(f.appealDeadline);
    Json lines = Json::array();
    // Lines keep their stored order. An EOB with no lines gives an empty array, not null.
    for (const EobLine &l : f.lines)
        lines.push_back(line(l));
    j["lines"] = std::move(lines);
    return j;
}

void print(QTextStream &out, const Json &j, int indent)
{
    // With error_handler_t::replace, invalid UTF-8 is written as U+FFFD instead of throwing. The
    // false leaves non-ASCII characters unescaped.
    out << QString::fromStdString(j.dump(indent, ' ', false, Json::error_handler_t::replace)) << "\n";
}

} // namespace CliJson
