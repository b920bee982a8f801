#include "services/audit/eob_line_match_detector.h"

#include "models/eob_fields.h"
#include "models/file_item.h"
#include "services/audit/audit_json.h"
#include "services/audit/audit_service.h"
#include "services/audit/eob_match_window.h"
#include "services/audit/midnight_cache.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// One EOB as the line checks read it; worked out once for every bill.
struct EobInfo {
    EobFields fields;
    bool claimDenied = false;
};

// One service line of an EOB with the local midnight of its date of service.
struct LineRef {
    std::size_t eob;
    qsizetype line;
    qint64 midnight;
};

QString normalizedCode(const QString &code)
{
    return code.trimmed().toUpper();
}

QStringList billCodes(const BillsLocalData &bill)
{
    QStringList codes;
    if (!bill.codes)
        return codes;
    // Procedure codes are five characters, at least four of them digits (CPT, HCPCS); other
    // numbers the reader took for codes, such as parts of amounts, are no services.
    static const QRegularExpression procedure(QStringLiteral("^(?=(?:\\D*\\d){4})[A-Z0-9]{5}$"));
    for (const QString &part : bill.codes->split(QLatin1Char(','))) {
        const QString code = normalizedCode(part);
        if (procedure.match(code).hasMatch() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

bool saysDenied(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString lower = text->toLower();
    return lower.contains(QLatin1String("denied")) || lower.contains(QLatin1String("denial"))
        || lower.contains(QLatin1String("rejected"));
}

std::optional<QDate> parseDecoded(const std::optional<QString> &json, EobFields &fields)
{
    if (!json)
        return std::nullopt;
    const Json doc = Json::parse(json->toStdString(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    fields = EobFields::fromJson(doc);
    return fields.serviceDate;
}

Json dollarsOrNull(const std::optional<qint64> &cents)
{
    return cents ? AuditService::dollars(*cents) : Json(nullptr);
}

Json dateOrNull(const std::optional<QDate> &date)
{
    return date && date->isValid() ? Json(date->toString(Qt::ISODate).toStdString()) : Json(nullptr);
}

// What one EOB says about one service (its lines for the code added up).
struct ServiceFigures {
    std::optional<qint64> patientShare;
    qint64 paid = 0;
};

// The patient's share of a service over all its EOBs. A secondary insurer pays out of the
// primary's patient share, so what every further EOB paid comes off the share of the EOB that
// paid the most.
std::optional<qint64> combinedShare(const std::vector<ServiceFigures> &perEob)
{
    if (perEob.empty())
        return std::nullopt;
    std::size_t primary = 0;
    for (std::size_t i = 1; i < perEob.size(); ++i)
        if (perEob[i].paid > perEob[primary].paid)
            primary = i;
    if (!perEob[primary].patientShare)
        return std::nullopt;
    qint64 share = *perEob[primary].patientShare;
    for (std::size_t i = 0; i < perEob.size(); ++i)
        if (i != primary)
            share -= perEob[i].paid;
    return std::max<qint64>(share, 0);
}

} // namespace

EobLineMatchDetector::Outcome EobLineMatchDetector::detect(
    const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs)
{
    MidnightCache midnight;
    const EobMatchWindow window(eobs, midnight);
    std::vector<EobInfo> info(eobs.size());
    for (std::size_t i = 0; i < eobs.size(); ++i) {
        EobInfo &e = info[i];
        parseDecoded(eobs[i].structuredLinesJson, e.fields);
        e.claimDenied = saysDenied(e.fields.claimStatus) || saysDenied(e.fields.remark);
    }

    const auto lineMidnight = [&](std::size_t eob, const EobLine &line) {
        return line.date && line.date->isValid() ? midnight(*line.date) : window[eob].midnight;
    };

    Outcome out;
    std::vector<std::size_t> inWindow;
    std::vector<std::size_t> matched;
    std::vector<bool> hasBill(eobs.size(), false);
    for (const BillsLocalData &bill : bills) {
        // A batch document stands for its files, which are checked on their own; checked too, it
        // would repeat their denials.
        if (FileItem::isBatchPath(bill.sourcePath))
            continue;
        const auto billMs = midnight.parse(bill.visitDateFull);
        if (!billMs)
            continue;
        // The bill's EOBs: those the matching stage compares it with, of its own provider.
        window.around(*billMs, inWindow);
        const QString billProvider = bill.provider ? AuditService::_normalizeProvider(*bill.provider) : QString();
        matched.clear();
        for (std::size_t e : inWindow)
            if (window.providerFits(e, billProvider))
                matched.push_back(e);
        if (matched.empty())
            continue; // the matching stage's "MISSING_EOB" or "EOB_MISMATCH" covers it
        ++out.billsWithEobs;
        for (std::size_t e : matched)
            hasBill[e] = true;

        // Lines by code; the lines dated on the bill's own day win over the rest of the window.
        const QStringList codes = billCodes(bill);
        QHash<QString, std::vector<LineRef>> sameDay;
        QHash<QString, std::vector<LineRef>> inWindow;
        bool anyCodedLines = false;
        for (std::size_t e : matched) {
            const QList<EobLine> &lines = info[e].fields.lines;
            for (qsizetype l = 0; l < lines.size(); ++l) {
                if (!lines[l].code)
                    continue;
                anyCodedLines = true;
                const qint64 ms = lineMidnight(e, lines[l]);
                if (!MidnightCache::withinWindow(*billMs, ms))
                    continue;
                const QString code = normalizedCode(*lines[l].code);
                (ms == *billMs ? sameDay : inWindow)[code].push_back(LineRef {e, l, ms});
            }
        }
        static const std::vector<LineRef> kNone;
        const auto linesOf = [&](const QString &code) -> const std::vector<LineRef> & {
            const auto day = sameDay.constFind(code);
            if (day != sameDay.constEnd())
                return *day;
            const auto near = inWindow.constFind(code);
            return near != inWindow.constEnd() ? *near : kNone;
        };
        // Bill codes are compared with lines only when the bill names codes and its EOBs list
        // coded lines; otherwise the claims' totals stand for the bill.
        const bool byService = !codes.isEmpty() && anyCodedLines;
        // For the totals, the EOBs dated on the bill's own day when there are any.
        std::vector<std::size_t> claims;
        for (std::size_t e : matched)
            if (window[e].midnight == *billMs)
                claims.push_back(e);
        if (claims.empty())
            claims = matched;

        Json eobFiles = Json::array();
        Json relatedFiles = Json::array({AuditJson::utf8(bill.sourcePath)});
        for (std::size_t e : matched) {
            eobFiles.push_back(AuditJson::utf8(eobs[e].sourcePath));
            relatedFiles.push_back(AuditJson::utf8(eobs[e].sourcePath));
        }

        // Services billed that no line lists. An EOB without coded lines cannot tell.
        QStringList missing;
        if (byService) {
            for (const QString &code : codes) {
                ++out.servicesBilled;
                if (linesOf(code).empty())
                    missing.append(code);
                else
                    ++out.servicesMatched;
            }
        }
        for (const QString &code : missing) {
            Json d;
            d["reason"] = "The bill lists a service that no line of its EOB(s) shows";
            d["code"] = AuditJson::utf8(code);
            // A bill's amount is the charge of its service only when it lists one.
            d["charge"] = codes.size() == 1 ? dollarsOrNull(bill.amountCents) : Json(nullptr);
            d["billDate"] = AuditJson::utf8(bill.visitDateFull);
            d["billProvider"] = AuditJson::textOrNull(bill.provider);
            d["eobFiles"] = eobFiles;
            d["relatedFilePaths"] = relatedFiles;
            out.notOnEobFlags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("SERVICE_NOT_ON_EOB"), 0.8});
        }

        // Denials: the lines of the bill's services, or every line of its EOBs when it names no
        // code; a denied claim without lines counts once.
        const auto addDenial = [&](std::size_t e, const EobLine *line) {
            const EobInfo &eob = info[e];
            const bool byStatus = eob.claimDenied || (line && (saysDenied(line->status) || saysDenied(line->remark)));
            Json d;
            d["reason"] = byStatus
                ? (line ? "The insurer marked this service as denied" : "The insurer denied the claim")
                : "The insurer allowed nothing and paid nothing for this service";
            d["code"] = line ? AuditJson::textOrNull(line->code) : Json(nullptr);
            d["billedAmount"] = dollarsOrNull(line ? line->billedCents : eob.fields.amountBilledCents);
            const std::optional<QString> remark = line && line->remark ? line->remark : eob.fields.remark;
            d["remark"] = AuditJson::textOrNull(remark);
            d["appealDeadline"] = dateOrNull(eob.fields.appealDeadline);
            d["serviceDate"] = dateOrNull(line && line->date ? line->date : eob.fields.serviceDate);
            d["payer"] = AuditJson::textOrNull(eob.fields.payer);
            d["eobFile"] = AuditJson::utf8(eobs[e].sourcePath);
            d["relatedFilePaths"]
                = Json::array({AuditJson::utf8(bill.sourcePath), AuditJson::utf8(eobs[e].sourcePath)});
            out.deniedFlags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("DENIED_SERVICE"), 0.85});
        };
        const auto lineDenied = [&](std::size_t e, const EobLine &line) {
            if (info[e].claimDenied || saysDenied(line.status) || saysDenied(line.remark))
                return true;
            const bool zeros = line.allowedCents == qint64(0) && line.paidCents == qint64(0);
            return zeros && line.billedCents.value_or(1) > 0;
        };
        if (byService) {
            for (const QString &code : codes)
                for (const LineRef &ref : linesOf(code)) {
                    const EobLine &line = info[ref.eob].fields.lines[ref.line];
                    if (lineDenied(ref.eob, line))
                        addDenial(ref.eob, &line);
                }
        } else {
            for (std::size_t e : claims) {
                const QList<EobLine> &lines = info[e].fields.lines;
                for (const EobLine &line : lines)
                    if (lineDenied(e, line))
                        addDenial(e, &line);
                if (lines.isEmpty() && info[e].claimDenied)
                    addDenial(e, nullptr);
            }
        }

        // The patient's share of the billed services, against what the bill asks.
        if (!bill.amountDueCents)
            continue;
        std::optional<qint64> owed;
        QStringList services;
        if (byService) {
            if (!missing.isEmpty())
                continue; // a service the insurer never saw may be owed in full
            qint64 sum = 0;
            bool known = true;
            for (const QString &code : codes) {
                std::vector<ServiceFigures> perEob;
                std::vector<std::size_t> eobOf;
                for (const LineRef &ref : linesOf(code)) {
                    const EobLine &line = info[ref.eob].fields.lines[ref.line];
                    const auto at = std::find(eobOf.begin(), eobOf.end(), ref.eob);
                    ServiceFigures *f = nullptr;
                    if (at == eobOf.end()) {
                        eobOf.push_back(ref.eob);
                        perEob.emplace_back();
                        f = &perEob.back();
                    } else {
                        f = &perEob[std::size_t(at - eobOf.begin())];
                    }
                    if (line.patientResponsibilityCents)
                        f->patientShare = f->patientShare.value_or(0) + *line.patientResponsibilityCents;
                    f->paid += line.paidCents.value_or(0);
                }
                const std::optional<qint64> share = combinedShare(perEob);
                if (!share) {
                    known = false;
                    break;
                }
                sum += *share;
                services.append(code);
            }
            if (!known)
                continue;
            owed = sum;
        } else {
            std::vector<ServiceFigures> perEob;
            for (std::size_t e : claims) {
                const EobFields &f = info[e].fields;
                ServiceFigures figures;
                figures.patientShare = f.patientResponsibilityCents
                    ? f.patientResponsibilityCents
                    : f.linesTotal(&EobLine::patientResponsibilityCents);
                figures.paid = (f.planPaidCents ? f.planPaidCents : f.linesTotal(&EobLine::paidCents)).value_or(0);
                perEob.push_back(figures);
            }
            owed = combinedShare(perEob);
        }
        if (!owed)
            continue;
        const qint64 due = *bill.amountDueCents;
        const qint64 tolerance = AuditService::amountTolerance(due);
        if (due - *owed <= tolerance)
            continue;
        Json d;
        d["reason"] = "The bill asks more than the EOB(s) say the patient owes";
        d["amountDue"] = AuditService::dollars(due);
        d["eobPatientShare"] = AuditService::dollars(*owed);
        d["difference"] = AuditService::dollars(due - *owed);
        d["tolerance"] = AuditService::dollars(tolerance);
        Json serviceList = Json::array();
        for (const QString &s : services)
            serviceList.push_back(AuditJson::utf8(s));
        d["services"] = std::move(serviceList);
        d["billDate"] = AuditJson::utf8(bill.visitDateFull);
        d["billProvider"] = AuditJson::textOrNull(bill.provider);
        d["billFile"] = AuditJson::utf8(bill.sourcePath);
        d["eobFiles"] = eobFiles;
        d["relatedFilePaths"] = relatedFiles;
        out.shareFlags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("PATIENT_SHARE_MISMATCH"), 0.9});
    }

    // A denial has an appeal deadline whether or not its bill has come: an EOB no stored bill
    // goes with gives its denials as findings of its own.
    for (std::size_t e = 0; e < eobs.size(); ++e) {
        if (hasBill[e])
            continue;
        const EobInfo &eob = info[e];
        const auto addDenial = [&](const EobLine *line) {
            const bool byStatus = eob.claimDenied || (line && (saysDenied(line->status) || saysDenied(line->remark)));
            Json d;
            d["reason"] = byStatus
                ? (line ? "The insurer marked this service as denied; no bill for it is stored"
                        : "The insurer denied the claim; no bill for it is stored")
                : "The insurer allowed nothing and paid nothing for this service; no bill for it is stored";
            d["code"] = line ? AuditJson::textOrNull(line->code) : Json(nullptr);
            d["billedAmount"] = dollarsOrNull(line ? line->billedCents : eob.fields.amountBilledCents);
            const std::optional<QString> remark = line && line->remark ? line->remark : eob.fields.remark;
            d["remark"] = AuditJson::textOrNull(remark);
            d["appealDeadline"] = dateOrNull(eob.fields.appealDeadline);
            d["serviceDate"] = dateOrNull(line && line->date ? line->date : eob.fields.serviceDate);
            d["payer"] = AuditJson::textOrNull(eob.fields.payer);
            d["provider"] = AuditJson::textOrNull(eob.fields.provider);
            d["eobId"] = eobs[e].id;
            d["eobFile"] = AuditJson::utf8(eobs[e].sourcePath);
            d["relatedFilePaths"] = Json::array({AuditJson::utf8(eobs[e].sourcePath)});
            out.deniedFlags.push_back(AuditFlag {kNoBill, std::move(d), QStringLiteral("DENIED_SERVICE"), 0.85});
        };
        for (const EobLine &line : eob.fields.lines) {
            const bool zeros = line.allowedCents == qint64(0) && line.paidCents == qint64(0);
            if (eob.claimDenied || saysDenied(line.status) || saysDenied(line.remark)
                || (zeros && line.billedCents.value_or(1) > 0))
                addDenial(&line);
        }
        if (eob.fields.lines.isEmpty() && eob.claimDenied)
            addDenial(nullptr);
    }
    return out;
}
