/*
 * Folds printed label text so that OCR slips compare equal, then finds whole words in the folded
 * form. fold maps the lower-cased text one character at a time, checking brackets against the
 * original text, and merges letter pairs afterwards. hasWord compares the word exactly as given,
 * so the word must already be folded.
 */
#include "services/parsing/label_text.h"

#include <algorithm>

QString LabelText::fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QString lower = text.toLower();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        // A closing bracket glued to a lower-case word that opened none is its last l ("Tota)").
        const bool bracketForL = (c == QLatin1Char(')') || c == QLatin1Char(']')) && i > 0 && text[i - 1].isLower()
            && !text.left(i).section(QLatin1Char(' '), -1).contains(QLatin1Char('('))
            && !text.left(i).section(QLatin1Char(' '), -1).contains(QLatin1Char('['));
        if (c == QLatin1Char('1') || c == QLatin1Char('|') || c == QLatin1Char('!') || bracketForL)
            out += QLatin1Char('l');
        else if (c == QLatin1Char('0'))
            out += QLatin1Char('o');
        else if (c == QLatin1Char('5'))
            out += QLatin1Char('s');
        else if (c.isLetter())
            out += c;
        else
            out += QLatin1Char(' ');
    }
    // These run over the whole folded string, so a genuine pair is merged too: "turn" becomes
    // "tum".
    out.replace(QStringLiteral("rn"), QStringLiteral("m"));
    out.replace(QStringLiteral("vv"), QStringLiteral("w"));
    return out.simplified();
}

bool LabelText::hasWord(const QString &folded, const QString &word)
{
    const qsizetype n = folded.size();
    const qsizetype w = word.size();
    // Each occurrence is tried in turn until one is bounded by spaces or the string's ends, so
    // "total" is found in "claim total" but not in "subtotal".
    for (qsizetype at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
        const bool startsWord = at == 0 || folded[at - 1] == QLatin1Char(' ');
        const bool endsWord = at + w == n || folded[at + w] == QLatin1Char(' ');
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool LabelText::hasAnyWord(const QString &folded, const QStringList &words)
{
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return hasWord(folded, w); });
}
