/*
 * Classifies single UTF-16 code units as white space in two senses and trims a string by the wider
 * one. The trim returns the input itself when nothing is stripped.
 */
#include "services/audit_text.h"

namespace AuditText {

bool isEcmaSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == u' ')
        return true;
    // Every remaining code unit below U+00A0 is outside the set, so ASCII text returns here
    // without the range tests.
    if (u < 0xA0)
        return false;
    return u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029
        || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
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
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

} // namespace AuditText
