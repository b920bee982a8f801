/*
 * Finds bills whose comma-separated code list holds both codes of an unbundling rule and turns
 * each match into an UNBUNDLING_SUSPECT flag. Every rule code is first interned as a small
 * integer, and rules are indexed both by their first code and by their ordered code pair. Each
 * bill then stamps the interned codes it lists and takes whichever lookup is cheaper for it. Flags
 * come out per bill in bill order and, within a bill, in rule index order.
 */
#include "services/audit/unbundling_rule_detector.h"

#include "services/audit/audit_json.h"
#include "services/audit/audit_service.h"
#include "services/parsing/text_rules.h"

#include <QHash>

#include <algorithm>

std::vector<AuditFlag> UnbundlingRuleDetector::detect(
    const std::vector<BillsLocalData> &bills, const std::vector<Rule> &rules)
{
    // Rules indexed by their compared codes (trimmed, upper case), so that a bill only looks at the
    // rules that can fire on it; the flags still come out in rule order per bill.
    QHash<QString, int> codeIds;
    // Each distinct code gets the next integer from 0, so ids stay dense and can index byCode1 and
    // billStamp directly; a code seen again returns its first id.
    const auto codeId = [&codeIds](const QString &code) {
        auto it = codeIds.constFind(code);
        if (it == codeIds.constEnd())
            it = codeIds.insert(code, static_cast<int>(codeIds.size()));
        return *it;
    };
    // Per rule, the id of its second code, which lets the first-code path test whether the bill
    // also lists that code.
    std::vector<int> code2Of(rules.size());
    std::vector<std::vector<int>> byCode1;
    QHash<quint64, std::vector<int>> byPair;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const int c1 = codeId(TextRules::trimmed(rules[r].code1).toUpper());
        const int c2 = codeId(TextRules::trimmed(rules[r].code2).toUpper());
        code2Of[r] = c2;
        // byCode1 grows whenever c1 is a new id; ids that occur only as second codes are covered
        // by the resize after the loop.
        if (static_cast<std::size_t>(c1) >= byCode1.size())
            byCode1.resize(codeIds.size());
        byCode1[c1].push_back(static_cast<int>(r));
        // The key holds c1 in the high 32 bits and c2 in the low 32, so (3, 5) and (5, 3) are
        // different keys; the pair path probes both orders of the bill's codes.
        byPair[(static_cast<quint64>(c1) << 32) | static_cast<quint32>(c2)].push_back(static_cast<int>(r));
    }
    byCode1.resize(codeIds.size());

    std::vector<AuditFlag> flags;
    std::vector<std::size_t> billStamp(codeIds.size(), 0); // == bill index + 1 when the bill lists the code
    std::vector<int> present;
    std::vector<int> fired;
    // Stamping with b + 1 avoids clearing billStamp for each bill, because the initial 0 never
    // equals any bill's stamp.
    for (std::size_t b = 0; b < bills.size(); ++b) {
        const BillsLocalData &bill = bills[b];
        if (!bill.codes || bill.codes->isEmpty())
            continue;
        const QStringList pieces = bill.codes->split(QLatin1Char(','));
        present.clear();
        QStringList billCodes;
        billCodes.reserve(pieces.size());
        for (const QString &piece : pieces) {
            billCodes.append(TextRules::trimmed(piece));
            const auto it = codeIds.constFind(billCodes.last().toUpper());
            // Codes that no rule mentions are skipped, and a code the bill lists twice enters
            // present only once.
            if (it != codeIds.constEnd() && billStamp[*it] != b + 1) {
                billStamp[*it] = b + 1;
                present.push_back(*it);
            }
        }
        if (present.empty())
            continue;
        fired.clear();
        std::size_t byCodeCost = 0;
        for (int c : present)
            byCodeCost += byCode1[c].size();
        // Pair probing costs present² hash lookups, while the first-code path costs the total
        // length of the rule lists it walks. For example, 3 present codes with 20 rules under them
        // give 9 ≤ 20, so the pairs are probed. A rule whose two codes are equal fires on either
        // path when the bill lists that code once.
        if (present.size() * present.size() <= byCodeCost) {
            for (int c1 : present)
                for (int c2 : present) {
                    const auto it = byPair.constFind((static_cast<quint64>(c1) << 32) | static_cast<quint32>(c2));
                    if (it != byPair.constEnd())
                        fired.insert(fired.end(), it->begin(), it->end());
                }
        } else {
            for (int c1 : present)
                for (int r : byCode1[c1])
                    if (billStamp[code2Of[r]] == b + 1)
                        fired.push_back(r);
        }
        if (fired.empty())
            continue;
        // Both paths gather each matching rule exactly once, but in code order; the sort restores
        // rule order.
        std::sort(fired.begin(), fired.end());

        // billCodes keeps the trimmed pieces in the bill's own case and order, including repeats
        // and empty pieces, and every flag of the bill shares it.
        nlohmann::ordered_json codesJson = nlohmann::ordered_json::array();
        for (const QString &c : billCodes)
            codesJson.push_back(AuditJson::utf8(c));
        const nlohmann::ordered_json codeType = AuditJson::textOrNull(bill.codeType);
        for (int r : fired) {
            const Rule &rule = rules[r];
            nlohmann::ordered_json d;
            d["reason"] = "Unbundling rule violation detected";
            d["ruleId"] = AuditJson::utf8(rule.id);
            d["code1"] = AuditJson::utf8(rule.code1);
            d["code2"] = AuditJson::utf8(rule.code2);
            d["description"] = AuditJson::utf8(rule.description.value_or(QStringLiteral("No description")));
            d["ruleSource"] = AuditJson::utf8(rule.sourceFile);
            d["billCodes"] = codesJson;
            d["billCodeType"] = codeType;
            flags.push_back(AuditFlag {bill.id, std::move(d), QStringLiteral("UNBUNDLING_SUSPECT"), 0.85});
        }
    }
    return flags;
}
