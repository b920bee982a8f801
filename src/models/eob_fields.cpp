/*
 * Writes EobFields to the ordered JSON form and reads it back. The writers turn each absent value
 * into a JSON null. The readers use the forgiving rule of EobLineJson, so a missing key, a null or
 * a value of the wrong type all come back as none. For a document with no lines but some totals,
 * toJson adds a row marked "summary" built from those totals. fromJson skips such rows, so the
 * totals return only through the top-level keys and a round trip gains no service line.
 */
#include "models/eob_fields.h"

#include "models/eob_line_json.h"

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

Json text(const std::optional<QString> &s)
{
    return s ? Json(s->toStdString()) : Json(nullptr);
}

Json cents(const std::optional<qint64> &c)
{
    return c ? Json(*c) : Json(nullptr);
}

Json date(const std::optional<QDate> &d)
{
    // An invalid date is written as null, the same as an absent one.
    return d && d->isValid() ? Json(d->toString(QStringLiteral("yyyy-MM-dd")).toStdString()) : Json(nullptr);
}

std::optional<QString> readText(const Json &o, const char *key)
{
    return EobLineJson::text(o, key, EobLineJson::Rule::Forgiving);
}

std::optional<qint64> readCents(const Json &o, const char *key)
{
    return EobLineJson::cents(o, key, EobLineJson::Rule::Forgiving);
}

bool readFlag(const Json &o, const char *key)
{
    // Only a JSON true counts; a missing key, false or a string such as "true" all read as false.
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QDate> readDate(const Json &o, const char *key)
{
    const std::optional<QString> t = readText(o, key);
    if (!t)
        return std::nullopt;
    // Text not in yyyy-MM-dd form, or a day that does not exist such as 2024-02-30, reads as none.
    const QDate d = QDate::fromString(*t, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

Json lineJson(const std::optional<QString> &payer, const EobLine &l)
{
    Json j = Json::object();
    // The claim's payer is repeated on every line, since each row carries a "payer" key.
    j["payer"] = text(payer);
    j["date"] = date(l.date);
    j["allowed"] = cents(l.allowedCents);
    j["paid"] = cents(l.paidCents);
    j["patient_responsibility"] = cents(l.patientResponsibilityCents);
    j["code"] = text(l.code);
    j["description"] = text(l.description);
    j["billed"] = cents(l.billedCents);
    // These keys are left out, rather than written as null, when unset.
    if (l.deductibleCents)
        j["deductible"] = *l.deductibleCents;
    if (l.copayCents)
        j["copay"] = *l.copayCents;
    if (l.coinsuranceCents)
        j["coinsurance"] = *l.coinsuranceCents;
    if (l.notCoveredCents)
        j["not_covered"] = *l.notCoveredCents;
    if (l.patientResponsibilityDerived)
        j["patient_responsibility_derived"] = true;
    if (l.remark)
        j["remark"] = l.remark->toStdString();
    if (l.status)
        j["status"] = l.status->toStdString();
    if (l.uncertain)
        j["uncertain"] = true;
    return j;
}

} // namespace

std::optional<qint64> EobFields::linesTotal(std::optional<qint64> EobLine::*member) const
{
    // Starts as none so that "no line has the amount" stays distinct from a total of zero: amounts
    // 500, none and 250 sum to 750, and all none gives none.
    std::optional<qint64> sum;
    for (const EobLine &l : lines) {
        if (l.*member)
            sum = sum.value_or(0) + *(l.*member);
    }
    return sum;
}

nlohmann::ordered_json EobFields::toJson() const
{
    Json j = Json::object();
    j["provider"] = text(provider);
    // Dollars, as the audit's matching reads an EOB's amount.
    j["totalAmount"] = amountBilledCents ? Json(double(*amountBilledCents) / 100.0) : Json(nullptr);
    Json rows = Json::array();
    for (const EobLine &l : lines)
        rows.push_back(lineJson(payer, l));
    // Only allowed, plan-paid or patient-share totals call for the summary row; a billed amount
    // alone gives none.
    if (lines.isEmpty() && (allowedCents || planPaidCents || patientResponsibilityCents)) {
        EobLine totals;
        totals.date = serviceDate;
        totals.billedCents = amountBilledCents;
        totals.allowedCents = allowedCents;
        totals.paidCents = planPaidCents;
        totals.patientResponsibilityCents = patientResponsibilityCents;
        Json row = lineJson(payer, totals);
        row["summary"] = true;
        rows.push_back(std::move(row));
    }
    j["lines"] = std::move(rows);
    // ordered_json keeps insertion order, so these keys follow "lines" in the output.
    j["payer"] = text(payer);
    j["serviceDate"] = date(serviceDate);
    j["claimNumber"] = text(claimNumber);
    j["amountBilled"] = cents(amountBilledCents);
    j["allowed"] = cents(allowedCents);
    j["planPaid"] = cents(planPaidCents);
    j["patientResponsibility"] = cents(patientResponsibilityCents);
    if (patientResponsibilityDerived)
        j["patientResponsibilityDerived"] = true;
    if (claimStatus)
        j["claimStatus"] = claimStatus->toStdString();
    if (remark)
        j["remark"] = remark->toStdString();
    if (appealDeadline && appealDeadline->isValid())
        j["appealDeadline"] = date(appealDeadline);
    return j;
}

std::optional<qint64> EobFields::totalAmountCents(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto it = json.find("totalAmount");
    if (it == json.end() || !it->is_number())
        return std::nullopt;
    // Multiplying in double can fall just short, as 123.45 × 100 gives 12344.999…, and llround
    // brings it back to 12345.
    return qint64(std::llround(it->get<double>() * 100.0));
}

EobFields EobFields::fromJson(const nlohmann::ordered_json &j)
{
    EobFields f;
    // Anything but an object gives an EobFields with every field none and no lines.
    if (!j.is_object())
        return f;
    f.provider = readText(j, "provider");
    f.payer = readText(j, "payer");
    f.serviceDate = readDate(j, "serviceDate");
    f.claimNumber = readText(j, "claimNumber");
    f.amountBilledCents = readCents(j, "amountBilled");
    // A row that carries only the dollar "totalAmount" still yields a billed amount in cents.
    if (!f.amountBilledCents)
        f.amountBilledCents = totalAmountCents(j);
    f.allowedCents = readCents(j, "allowed");
    f.planPaidCents = readCents(j, "planPaid");
    f.patientResponsibilityCents = readCents(j, "patientResponsibility");
    f.patientResponsibilityDerived = readFlag(j, "patientResponsibilityDerived");
    f.claimStatus = readText(j, "claimStatus");
    f.remark = readText(j, "remark");
    f.appealDeadline = readDate(j, "appealDeadline");
    const auto rows = j.find("lines");
    if (rows != j.end() && rows->is_array()) {
        for (const Json &row : *rows) {
            // Rows that are not objects are skipped rather than read as empty lines.
            if (!row.is_object())
                continue;
            const auto summary = row.find("summary");
            if (summary != row.end() && summary->is_boolean() && summary->get<bool>())
                continue;
            EobLine l;
            l.date = readDate(row, "date");
            l.code = readText(row, "code");
            l.description = readText(row, "description");
            l.billedCents = readCents(row, "billed");
            l.allowedCents = readCents(row, "allowed");
            l.paidCents = readCents(row, "paid");
            l.patientResponsibilityCents = readCents(row, "patient_responsibility");
            l.deductibleCents = readCents(row, "deductible");
            l.copayCents = readCents(row, "copay");
            l.coinsuranceCents = readCents(row, "coinsurance");
            l.notCoveredCents = readCents(row, "not_covered");
            l.patientResponsibilityDerived = readFlag(row, "patient_responsibility_derived");
            l.remark = readText(row, "remark");
            l.status = readText(row, "status");
            l.uncertain = readFlag(row, "uncertain");
            f.lines.append(l);
        }
    }
    return f;
}
