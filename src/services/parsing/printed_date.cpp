/*
 * Finds dates in text with one shared regular expression that has three alternatives
 * (month-day-year, year-month-day and six digits) and turns a match into a QDate through dateOf.
 * fromWord anchors the pattern to a whole word, while firstIn and allIn scan a text.
 * labelledServiceDate finds a service-date label and reads the date after it or below it.
 * Two-digit years go through fullYear, which depends on the current date.
 */
#include "services/parsing/printed_date.h"

#include <QRegularExpression>

namespace {

constexpr auto kCi = QRegularExpression::CaseInsensitiveOption;

// month, day, year | year, month, day | six digits
const QString kDate = QStringLiteral(
    R"((?<![\d/.-])(?:(\d{1,2})[/.-](\d{1,2})[/.-](\d{4}|\d{2})|(\d{4})-(\d{1,2})-(\d{1,2})|(\d{6}))(?![\d/-]|\.\d))");

// Which alternative matched is read from the capture lengths; a six-digit match without sixDigits
// yields no date, so the callers move on to the next match.
std::optional<QDate> dateOf(const QRegularExpressionMatch &m, bool sixDigits)
{
    int y = 0, mo = 0, d = 0;
    if (m.capturedLength(1) > 0) {
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = m.captured(3).size() == 2 ? PrintedDate::fullYear(m.captured(3).toInt()) : m.captured(3).toInt();
    } else if (m.capturedLength(4) > 0) {
        y = m.captured(4).toInt();
        mo = m.captured(5).toInt();
        d = m.captured(6).toInt();
    } else {
        if (!sixDigits)
            return std::nullopt;
        const QString s = m.captured(7);
        mo = s.left(2).toInt();
        d = s.mid(2, 2).toInt();
        // Six digits are read as month, day and two-digit year, in that order.
        y = PrintedDate::fullYear(s.mid(4, 2).toInt());
    }
    const QDate date(y, mo, d);
    // QDate rejects impossible days such as 02/30 or month 13, which then count as no date.
    if (!date.isValid() || y < 1900)
        return std::nullopt;
    return date;
}

const QRegularExpression &datePattern()
{
    static const QRegularExpression re(kDate);
    return re;
}

} // namespace

int PrintedDate::fullYear(int twoDigitYear)
{
    // Years up to next year's last two digits fall in the 2000s: with nextYear 26, 24 gives 2024
    // and 27 gives 1927.
    const int nextYear = (QDate::currentDate().year() + 1) % 100;
    return twoDigitYear <= nextYear ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

std::optional<QDate> PrintedDate::fromWord(const QString &word, bool sixDigits)
{
    // Anchored after trimming, with one trailing punctuation mark allowed, so a date closed by a
    // comma still counts.
    static const QRegularExpression whole(QStringLiteral("^") + kDate + QStringLiteral("[.,;:]?$"));
    const QRegularExpressionMatch m = whole.match(word.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return dateOf(m, sixDigits);
}

std::optional<QDate> PrintedDate::firstIn(const QString &text, bool sixDigits)
{
    auto it = datePattern().globalMatch(text);
    while (it.hasNext()) {
        if (const auto d = dateOf(it.next(), sixDigits))
            return d;
    }
    return std::nullopt;
}

QList<PrintedDate::Occurrence> PrintedDate::allIn(const QString &text, bool sixDigits)
{
    QList<Occurrence> out;
    auto it = datePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (const auto d = dateOf(m, sixDigits))
            out.append({*d, m.capturedStart(0), m.capturedEnd(0)});
    }
    return out;
}

std::optional<QDate> PrintedDate::labelledServiceDate(const QStringList &lines)
{
    // "Date(s) of service", "Dates of svc", "Service date(s)", "Svc date", "DOS"; and the ranges
    // "Claims between … and …", "Services from … thru …", where the first date is the service's.
    static const QRegularExpression label(
        QStringLiteral(
            R"(\b(?:dates?\s*(?:\(s\))?\s+of\s+(?:service|svc)s?|(?:service|svc)\s+dates?|DOS|)"
            R"(claims?\s+(?:processed\s+)?between|(?:services?\s+)?from(?=\s*:?\s*\d[\d/.-]+\s+(?:thru|through|to)\b)))"),
        kCi);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto it = label.globalMatch(lines[i]);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString rest = lines[i].mid(m.capturedEnd());
            // A date on the label's own line wins, and the six-digit form is allowed there.
            if (const auto d = firstIn(rest, true))
                return d;
            // A column heading: its dates stand below it. Only a heading without any figure of
            // its own qualifies, so that a label with an unreadable date is not read elsewhere.
            if (rest.contains(QRegularExpression(QStringLiteral("\\d"))))
                continue;
            // Up to two non-blank lines below the heading are tried; blank lines are not counted.
            int looked = 0;
            for (qsizetype j = i + 1; j < lines.size() && looked < 2; ++j) {
                if (lines[j].trimmed().isEmpty())
                    continue;
                ++looked;
                if (const auto d = firstIn(lines[j]))
                    return d;
            }
        }
    }
    return std::nullopt;
}
