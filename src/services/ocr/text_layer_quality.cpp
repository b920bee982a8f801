/*
 * Judges whether a page's text layer is good enough to use instead of recognising the page. judge
 * first counts the visible characters, refusing text with too few letters, too many unreadable
 * characters or too few letters and digits. It then splits the text on whitespace and requires
 * most tokens to pass isPlausibleWord. isPlausibleWord trims edge punctuation and tests each dash-
 * or slash-joined part with isPlausiblePart.
 */
#include "services/ocr/text_layer_quality.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// judge skips whitespace before calling this, so tabs and line breaks (control characters) are
// never counted as unreadable.
bool isBroken(QChar c)
{
    if (c == QChar::ReplacementCharacter)
        return true;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}

bool isPlausiblePart(const QString &part)
{
    // Matches amounts such as "$1,250.00" or "12%": optional sign, then at least one digit among
    // separators.
    static const QRegularExpression number(QStringLiteral("^[$€£#]?[0-9.,:%$]*[0-9][0-9.,:%]*$"));
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{0,2}[0-9]+[A-Za-z]{0,2}$"));
    static const QRegularExpression word(
        QStringLiteral("^(?:[a-z]+|[A-Z][a-z]*|[A-Z]+)(?:['&.][A-Za-z]+)*(?:'s|'S)?\\.?$"));
    static const QRegularExpression vowel(QStringLiteral("[AEIOUYaeiouy]"));
    if (part.isEmpty())
        return true;
    // A lone sign ($, #, &, a dash) between words is punctuation, not a misread word.
    if (part.size() <= 2 && std::none_of(part.cbegin(), part.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
        return true;
    if (number.match(part).hasMatch() || code.match(part).hasMatch())
        return true;
    if (!word.match(part).hasMatch())
        return false;
    // From four characters on, a word needs a vowel: "Tqx" passes, "Bxtq" is refused.
    return part.size() < 4 || vowel.match(part).hasMatch();
}

bool isPlausibleWord(const QString &token)
{
    static const QRegularExpression edges(QStringLiteral("^[\\(\\[\\{\"'`*•·]+|[\\)\\]\\}\"'`,;:!?*]+$"));
    QString core = token;
    // "(Hello," becomes "Hello"; a token of nothing but such punctuation counts as plausible.
    core.remove(edges);
    if (core.isEmpty())
        return true;
    static const QRegularExpression joints(QStringLiteral("[-/–]"));
    // "X-ray" is tested as "X" and "ray"; an empty part from "a--b" passes.
    const QStringList parts = core.split(joints);
    for (const QString &part : parts) {
        if (!isPlausiblePart(part))
            return false;
    }
    return true;
}

} // namespace

TextLayerQuality::Verdict TextLayerQuality::judge(const QString &text)
{
    int visible = 0;
    int letters = 0;
    int alphanumeric = 0;
    int broken = 0;
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        ++visible;
        if (c.isLetter())
            ++letters;
        if (c.isLetterOrNumber())
            ++alphanumeric;
        if (isBroken(c))
            ++broken;
    }
    // Empty text stops here with "only 0 letters", so the token count below is never zero.
    if (letters < kMinLetters)
        return {false, QStringLiteral("only ") + QString::number(letters) + QStringLiteral(" letters")};
    // With 200 visible characters, 2 broken ones pass (200 > 200 is false) and 3 are refused.
    if (broken * 100 > visible)
        return {false, QString::number(broken) + QStringLiteral(" unreadable characters")};
    if (alphanumeric * 100 < visible * 60)
        return {false, QStringLiteral("mostly symbols")};

    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList tokens = text.split(spaces, Qt::SkipEmptyParts);
    int plausible = 0;
    for (const QString &token : tokens) {
        if (isPlausibleWord(token))
            ++plausible;
    }
    // Of 10 tokens, 7 plausible pass (700 < 700 is false); 6 are refused as "4 of 10 words are not
    // words".
    if (plausible * 100 < int(tokens.size()) * 70)
        return {false,
            QString::number(tokens.size() - plausible) + QStringLiteral(" of ") + QString::number(tokens.size())
                + QStringLiteral(" words are not words")};
    return {true, {}};
}
