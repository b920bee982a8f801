#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <string_view>

/// The text rules the document patterns and the audit follow, written once. Patterns use
/// ECMAScript's classes (non-Unicode mode), which differ from Qt's and PCRE's; trimming of values
/// removes Unicode White_Space and the byte-order mark.
namespace TextRules {

/// ECMAScript "\s": tab, line breaks, the Unicode space separators and U+FEFF (not U+0085).
bool isSpace(char16_t c);
inline bool isSpace(QChar c)
{
    return isSpace(c.unicode());
}
/// isSpace's set as the inside of a PCRE character class, for patterns built as text.
const QString &spaceClass();

/// ECMAScript "\d", ASCII letters and "\w".
inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
inline bool isUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}
inline bool isLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}
inline bool isWord(char16_t c)
{
    return isLetter(c) || isDigit(c) || c == u'_';
}
/// Case folding of the patterns' case-insensitive mode: ASCII only.
inline char16_t asciiLower(char16_t c)
{
    return isUpper(c) ? char16_t(c + 32) : c;
}

/// A text with the scanning primitives of the hand-written pattern matchers. Positions are
/// UTF-16 code units; outside the text at() gives 0 (neither word, space, digit nor letter), so
/// the view's ends behave as the text's ends for \b and $.
struct Scan {
    QStringView t;
    qsizetype n;
    explicit Scan(QStringView v) : t(v), n(v.size()) { }

    char16_t at(qsizetype i) const { return i >= 0 && i < n ? t[i].unicode() : char16_t(0); }
    bool boundary(qsizetype i) const { return isWord(at(i - 1)) != isWord(at(i)); }
    qsizetype spaceRun(qsizetype i) const
    {
        qsizetype j = i;
        while (j < n && isSpace(t[j].unicode()))
            ++j;
        return j - i;
    }
    qsizetype letterRun(qsizetype i) const
    {
        qsizetype j = i;
        while (j < n && isLetter(t[j].unicode()))
            ++j;
        return j - i;
    }
    qsizetype digitRun(qsizetype i, qsizetype max) const
    {
        qsizetype j = i;
        while (j < n && j - i < max && isDigit(t[j].unicode()))
            ++j;
        return j - i;
    }
    // Case-insensitive (ASCII folding only) match of a lower-case literal at i.
    bool literalAt(qsizetype i, std::u16string_view lower) const
    {
        if (i < 0 || i + qsizetype(lower.size()) > n)
            return false;
        for (size_t k = 0; k < lower.size(); ++k)
            if (asciiLower(t[i + qsizetype(k)].unicode()) != lower[k])
                return false;
        return true;
    }
    QString mid(qsizetype from, qsizetype to) const { return t.mid(from, to - from).toString(); }
};

/// A match: [start, end), or not found.
struct Span {
    qsizetype start = -1;
    qsizetype end = -1;
    bool found() const { return start >= 0; }
};

/// Removes isSpace characters from both ends.
QString trimSpaces(QStringView text);
/// Every run of isSpace characters becomes one " ".
QString collapseSpaces(QStringView text);
/// Number of runs of non-isSpace characters.
int wordCount(QStringView text);

/// Unicode White_Space or the byte-order mark U+FEFF: what trimming a value removes.
bool isTrimSpace(QChar c);
/// Removes isTrimSpace characters from both ends.
QString trimmed(const QString &text);
/// The text with every lone surrogate replaced by U+FFFD, one for one so that positions stay:
/// regular expressions match nothing in a text that is not valid UTF-16.
QString withValidUtf16(const QString &text);

} // namespace TextRules
