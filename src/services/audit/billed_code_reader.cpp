/*
 * Builds a bill's procedure codes with their modifiers from two sources: the comma-separated codes
 * text, where modifiers may follow a code, and then the raw text, searched for any known code
 * followed by two-character modifiers. Modifiers merge per code in first-seen order without
 * repeats, and the distinct-service test checks them against a fixed set.
 */
#include "services/audit/billed_code_reader.h"

#include "services/parsing/text_rules.h"

#include <QRegularExpression>
#include <QSet>

namespace {

bool isModifierText(const QString &s)
{
    // Only digits and uppercase ASCII letters count, so callers pass uppercased text.
    return s.size() == 2 && std::all_of(s.begin(), s.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
    });
}

void addModifier(BilledCode &code, const QString &modifier)
{
    if (!code.modifiers.contains(modifier))
        code.modifiers.append(modifier);
}

} // namespace

bool BilledCodeReader::isDistinctServiceModifier(const QString &m)
{
    // Built once on first use: the fixed codes plus F1 to F9, T1 to T9 and E1 to E4.
    static const QSet<QString> kDistinct = [] {
        QSet<QString> set {QStringLiteral("59"), QStringLiteral("XE"), QStringLiteral("XS"), QStringLiteral("XP"),
            QStringLiteral("XU"), QStringLiteral("LT"), QStringLiteral("RT"), QStringLiteral("FA"),
            QStringLiteral("TA"), QStringLiteral("LC"), QStringLiteral("LD"), QStringLiteral("LM"),
            QStringLiteral("RC"), QStringLiteral("RI")};
        for (int i = 1; i <= 9; ++i) {
            set.insert(QStringLiteral("F") + QString::number(i));
            set.insert(QStringLiteral("T") + QString::number(i));
        }
        for (int i = 1; i <= 4; ++i)
            set.insert(QStringLiteral("E") + QString::number(i));
        return set;
    }();
    // Uppercased first, so "rt" matches as "RT".
    return kDistinct.contains(m.toUpper());
}

bool BilledCodeReader::hasDistinctServiceModifier(const BilledCode &code)
{
    return std::any_of(code.modifiers.begin(), code.modifiers.end(), isDistinctServiceModifier);
}

std::vector<BilledCode> BilledCodeReader::read(
    const std::optional<QString> &codesText, const std::optional<QString> &rawText)
{
    std::vector<BilledCode> codes;
    if (!codesText)
        return codes;
    static const QRegularExpression separators(QStringLiteral("[-\\s]+"));
    for (const QString &piece : codesText->split(QLatin1Char(','))) {
        // Example: " 76942-59 rt" gives tokens 76942, 59 and RT; the first is the code, the rest
        // are kept only if they look like modifiers.
        const QStringList tokens = TextRules::trimmed(piece).toUpper().split(separators, Qt::SkipEmptyParts);
        if (tokens.isEmpty())
            continue;
        // A code listed twice becomes one entry with merged modifiers.
        auto it = std::find_if(codes.begin(), codes.end(), [&](const BilledCode &c) { return c.code == tokens[0]; });
        if (it == codes.end()) {
            codes.push_back(BilledCode {tokens[0], {}});
            it = codes.end() - 1;
        }
        for (qsizetype i = 1; i < tokens.size(); ++i)
            if (isModifierText(tokens[i]))
                addModifier(*it, tokens[i]);
    }
    if (!rawText || codes.empty())
        return codes;

    // A code, then one or more two-character modifiers after "-" or spaces on the same line; a
    // number such as 59.00 after the code is an amount, not a modifier.
    QStringList alternatives;
    for (const BilledCode &c : codes)
        alternatives.append(QRegularExpression::escape(c.code));
    // The lookahead keeps "76942 59.00" from reading 59 as a modifier, since a dot and a digit
    // follow it; the raw text is not uppercased, so lowercase modifiers there are not found.
    const QString modifier = QStringLiteral("(?:[ \\t]*-[ \\t]*|[ \\t]+)[A-Z0-9]{2}(?![A-Za-z0-9]|[.,]\\d)");
    // The lookbehind stops a code from matching inside a longer run of letters or digits.
    const QRegularExpression pattern(QStringLiteral("(?<![A-Za-z0-9])(") + alternatives.join(QLatin1Char('|'))
        + QStringLiteral(")((?:") + modifier + QStringLiteral(")+)"));
    static const QRegularExpression token(QStringLiteral("[A-Z0-9]{2}"));
    auto matches = pattern.globalMatch(*rawText);
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        const QString code = m.captured(1);
        auto it = std::find_if(codes.begin(), codes.end(), [&](const BilledCode &c) { return c.code == code; });
        if (it == codes.end())
            continue;
        // The separators between modifiers are spaces, tabs or hyphens, so each two-character run
        // here is one modifier.
        auto tokens = token.globalMatch(m.captured(2));
        while (tokens.hasNext())
            addModifier(*it, tokens.next().captured(0));
    }
    return codes;
}
