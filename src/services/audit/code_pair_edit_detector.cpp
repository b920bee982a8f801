/*
 * Flags bills whose codes form a pair barred by a code-pair edit table. Per bill, codes and
 * modifiers come from BilledCodeReader, each code is packed for lookup and the service date
 * becomes a YYYYMMDD number; each ordered pair of different codes is looked up in each table, and
 * the first edit in force decides. Indicator 9, and indicator 1 when either code has a
 * distinct-service modifier, pass; otherwise each pair and table yields one flag.
 */
#include "services/audit/code_pair_edit_detector.h"

#include "models/visit_date.h"
#include "services/audit/audit_json.h"
#include "services/audit/billed_code_reader.h"
#include "services/parsing/text_rules.h"

namespace {

std::optional<quint32> serviceDay(const QString &text)
{
    const std::optional<QDate> date = VisitDate::parse(text);
    // A date that does not parse, or a year outside 1 to 9999, leaves the bill undated.
    if (!date || date->year() < 1 || date->year() > 9999)
        return std::nullopt;
    // year * 10000 + month * 100 + day, so numeric order is calendar order, the same YYYYMMDD form
    // the edit reader stores.
    return quint32(date->year() * 10000 + date->month() * 100 + date->day());
}

const CodePairEdit *editInForce(std::span<const CodePairEdit> edits, std::optional<quint32> day)
{
    // The first qualifying edit in the span's order wins; with no day, only edits without a
    // deletion date qualify.
    for (const CodePairEdit &e : edits)
        if (day ? e.appliesOn(*day) : e.deletion == CodePairEdit::kNoDeletion)
            return &e;
    return nullptr;
}

} // namespace

QString CodePairEditDetector::indicatorMeaning(quint8 indicator)
{
    switch (indicator) {
    case 0:
        return QStringLiteral("Never billed together on the same date, not even with a modifier");
    case 1:
        return QStringLiteral("Billed together only with a modifier for a distinct service (such as 59, XE, XS, "
                              "XP, XU, LT or RT), and the bill shows none on either code");
    // Any other value, indicator 9 included, reads as not applicable.
    default:
        return QStringLiteral("Not applicable");
    }
}

std::vector<AuditFlag> CodePairEditDetector::detect(
    const std::vector<BillsLocalData> &bills, const std::vector<std::shared_ptr<const CodePairEditTable>> &tables)
{
    std::vector<AuditFlag> flags;
    if (tables.empty())
        return flags;
    for (const BillsLocalData &bill : bills) {
        if (!bill.codes || bill.codes->isEmpty())
            continue;
        const std::vector<BilledCode> codes = BilledCodeReader::read(bill.codes, bill.rawText);
        std::vector<std::optional<quint32>> packed;
        packed.reserve(codes.size());
        // packCode may refuse a code; such a code takes part in no pair.
        for (const BilledCode &c : codes)
            packed.push_back(CodePairEditTable::packCode(c.code));
        const std::optional<quint32> day = serviceDay(bill.visitDateFull);
        nlohmann::ordered_json billCodes;
        for (const std::shared_ptr<const CodePairEditTable> &table : tables) {
            // Both orders of each pair are tried because find takes the codes as column one and
            // column two; a table holding both orders flags the pair twice.
            for (std::size_t i = 0; i < codes.size(); ++i) {
                for (std::size_t j = 0; j < codes.size(); ++j) {
                    if (i == j || !packed[i] || !packed[j])
                        continue;
                    const CodePairEdit *edit = editInForce(table->find(*packed[i], *packed[j]), day);
                    if (!edit || edit->indicator == 9)
                        continue;
                    if (edit->indicator == 1
                        && (BilledCodeReader::hasDistinctServiceModifier(codes[i])
                            || BilledCodeReader::hasDistinctServiceModifier(codes[j])))
                        continue;
                    // Built once per bill, on its first flag, from the codes text as written with
                    // only trimming, and shared by all its flags.
                    if (billCodes.is_null()) {
                        billCodes = nlohmann::ordered_json::array();
                        for (const QString &piece : bill.codes->split(QLatin1Char(',')))
                            billCodes.push_back(AuditJson::utf8(TextRules::trimmed(piece)));
                    }
                    const QString rationale = table->rationale(*edit);
                    // Modifiers of both codes, code1's first, with repeats removed.
                    QStringList modifiers = codes[i].modifiers + codes[j].modifiers;
                    modifiers.removeDuplicates();
                    nlohmann::ordered_json d;
                    d["reason"] = "Unbundling rule violation detected";
                    d["ruleId"] = AuditJson::utf8(codes[i].code + QLatin1Char('/') + codes[j].code);
                    d["code1"] = AuditJson::utf8(codes[i].code);
                    d["code2"] = AuditJson::utf8(codes[j].code);
                    d["description"]
                        = AuditJson::utf8(rationale.isEmpty() ? QStringLiteral("No description") : rationale);
                    d["ruleSource"] = AuditJson::utf8(table->sourceFile());
                    d["billCodes"] = billCodes;
                    d["billCodeType"] = AuditJson::textOrNull(bill.codeType);
                    d["modifierIndicator"] = int(edit->indicator);
                    d["indicatorMeaning"] = AuditJson::utf8(indicatorMeaning(edit->indicator));
                    d["effectiveDate"] = AuditJson::utf8(CodePairEditTable::dateText(edit->effective));
                    // An edit with no deletion date reports null.
                    d["deletionDate"] = edit->deletion == CodePairEdit::kNoDeletion
                        ? nlohmann::ordered_json(nullptr)
                        : nlohmann::ordered_json(AuditJson::utf8(CodePairEditTable::dateText(edit->deletion)));
                    nlohmann::ordered_json mods = nlohmann::ordered_json::array();
                    for (const QString &m : modifiers)
                        mods.push_back(AuditJson::utf8(m));
                    d["billModifiers"] = std::move(mods);
                    flags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("UNBUNDLING_SUSPECT"), 0.85});
                }
            }
        }
    }
    return flags;
}
