/*
 * Scans text left to right for amounts shaped like 1,234.56 and keeps the largest in cents; the
 * one-argument form passes an empty skip list. Each match grows from at most three leading digits,
 * then comma groups of exactly three digits, then an optional two-digit fraction, and the scan
 * resumes where it ended.
 */
#include "services/parsing/amount_reader.h"

#include "services/parsing/text_rules.h"

#include <algorithm>

namespace AmountReader {

std::optional<qint64> largestCents(QStringView t)
{
    return largestCents(t, {});
}

std::optional<qint64> largestCents(QStringView t, const QList<TextRules::Span> &skip)
{
    using TextRules::isDigit;
    const TextRules::Scan s(t);
    const qsizetype n = s.n;
    const auto at = [&s](qsizetype i) { return s.at(i); };
    const auto digitRun = [&s](qsizetype i, qsizetype max) { return s.digitRun(i, max); };
    std::optional<qint64> best;
    for (qsizetype i = 0; i < n;) {
        if (!isDigit(at(i))) {
            ++i;
            continue;
        }
        // Taking at most three digits splits "12345" into "123" then "45", as a global regex
        // search would.
        qsizetype j = i + digitRun(i, 3);
        while (at(j) == u',' && digitRun(j + 1, 3) == 3)
            j += 4;
        qsizetype fraction = 0;
        // For "1,234.56" the comma loop moves j to the point, this takes 56, and the digit loop
        // below builds 1234, giving 123456 cents.
        if (at(j) == u'.' && digitRun(j + 1, 2) == 2) {
            fraction = (at(j + 1) - u'0') * 10 + (at(j + 2) - u'0');
            j += 3;
        }
        qint64 cents = 0;
        bool fits = true;
        for (qsizetype k = i; k < j && at(k) != u'.'; ++k) {
            if (at(k) != u',')
                fits = fits && !__builtin_mul_overflow(cents, qint64(10), &cents)
                    && !__builtin_add_overflow(cents, qint64(at(k) - u'0'), &cents);
        }
        fits = fits && !__builtin_mul_overflow(cents, qint64(100), &cents)
            && !__builtin_add_overflow(cents, qint64(fraction), &cents);
        // Half-open overlap test: a span touching any character in [i, j) rejects the whole
        // number.
        const bool skipped = std::any_of(
            skip.cbegin(), skip.cend(), [&](const TextRules::Span &sp) { return sp.start < j && i < sp.end; });
        if (fits && !skipped && (!best || cents > *best))
            best = cents;
        i = j;
    }
    return best;
}

} // namespace AmountReader
