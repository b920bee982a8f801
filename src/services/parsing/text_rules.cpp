/*
 * Whitespace helpers for UTF-16 text. isSpace accepts a fixed set of code points, and spaceClass
 * spells the same set for a regex; trimSpaces, collapseSpaces and wordCount all go by isSpace.
 * trimmed instead uses QChar::isSpace plus U+FEFF, so it also strips U+0085, which isSpace does
 * not accept. withValidUtf16 swaps unpaired surrogates for the replacement character.
 */
#include "services/parsing/text_rules.h"

namespace TextRules {

bool isSpace(char16_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // U+2000 to U+200A, the run of typographic spaces, also count.
        return c >= 0x2000 && c <= 0x200A;
    }
}

const QString &spaceClass()
{
    // The same set as isSpace, written as the body of a regex character class with one range for
    // U+2000 to U+200A.
    static const QString s
        = QStringLiteral("\\t\\n\\x{0B}\\f\\r "
                         "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    return s;
}

QString trimSpaces(QStringView s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && isSpace(s[a].unicode()))
        ++a;
    while (b > a && isSpace(s[b - 1].unicode()))
        --b;
    return s.mid(a, b - a).toString();
}

QString collapseSpaces(QStringView s)
{
    QString out;
    out.reserve(s.size());
    bool inSpace = false;
    for (const QChar c : s) {
        if (isSpace(c.unicode())) {
            // Each run of spaces becomes one ASCII space, at the ends too, so "\t a\t\tb" gives "
            // a b".
            if (!inSpace)
                out += QLatin1Char(' ');
            inSpace = true;
        } else {
            out += c;
            inSpace = false;
        }
    }
    return out;
}

int wordCount(QStringView s)
{
    int count = 0;
    bool inWord = false;
    for (const QChar c : s) {
        const bool space = isSpace(c.unicode());
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return count;
}

bool isTrimSpace(QChar c)
{
    // QChar::isSpace covers exactly the White_Space property (including U+0085).
    return c.isSpace() || c.unicode() == 0xFEFF;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text[begin]))
        ++begin;
    while (end > begin && isTrimSpace(text[end - 1]))
        --end;
    // With nothing to strip, the input itself is returned.
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

QString withValidUtf16(const QString &text)
{
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace TextRules
