/*
 * Reads "year-month-day" text into a QDate by calendar arithmetic. parse splits the text at '-',
 * checks each piece with parsePiece and hands three numbers to fromParts. fromParts turns the
 * first day of the normalised month into a Julian day number and adds day - 1, so months and days
 * out of range roll over. kLargestPiece bounds every input, keeping the intermediate products far
 * inside qint64.
 */
#include "models/visit_date.h"

namespace {

// Larger numbers name no representable date; refusing them keeps the arithmetic from overflowing.
constexpr qint64 kLargestPiece = 1'000'000'000'000LL;

std::optional<qint64> parsePiece(QStringView s)
{
    qsizetype i = 0;
    // One leading '+' is allowed; a piece that is empty or just "+" gives none.
    if (!s.isEmpty() && s[0] == QLatin1Char('+'))
        i = 1;
    if (i == s.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c - u'0');
        // The bound is checked after each digit, so v never exceeds ten times it before the next
        // multiply.
        if (v > kLargestPiece)
            return std::nullopt;
    }
    return v;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward negative infinity: floorDiv(-1, 12) is -1, where -1 / 12 is 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::optional<QDate> VisitDate::fromParts(qint64 year, qint64 month, qint64 day)
{
    if (year > kLargestPiece || year < -kLargestPiece || month > kLargestPiece || month < -kLargestPiece
        || day > kLargestPiece || day < -kLargestPiece)
        return std::nullopt;
    // Julian day number of the first of the (normalised) month, proleptic Gregorian calendar.
    const qint64 m0 = month - 1;
    // Month 13 gives year + 1 and month 1; month 0 gives year - 1 and month 12.
    const qint64 y = year + floorDiv(m0, 12);
    const qint64 m = m0 - floorDiv(m0, 12) * 12 + 1;
    // For January and February a is 1, so those months count as the end of the previous year.
    // Traced with 2000-01-01: yy = 6799 and mm = 10, giving Julian day 2451545.
    const qint64 a = (14 - m) / 12;
    const qint64 yy = y + 4800 - a;
    const qint64 mm = m + 12 * a - 3;
    const qint64 firstOfMonth
        = 1 + (153 * mm + 2) / 5 + 365 * yy + floorDiv(yy, 4) - floorDiv(yy, 100) + floorDiv(yy, 400) - 32045;
    // Adding day - 1 makes day 0 the last day of the previous month and lets day 30 of February
    // run into March.
    const QDate date = QDate::fromJulianDay(firstOfMonth + day - 1);
    // Julian days QDate cannot represent give none.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> VisitDate::parse(QStringView text, Pieces pieces)
{
    qint64 parts[3];
    int count = 0;
    for (const QStringView piece : text.tokenize(u'-')) {
        // A fourth piece fails under ExactlyThree and ends the reading under FirstThree:
        // "2024-03-07-x" gives 2024-03-07 only with FirstThree.
        if (count == 3) {
            if (pieces == Pieces::FirstThree)
                break;
            return std::nullopt;
        }
        const auto n = parsePiece(piece);
        if (!n)
            return std::nullopt;
        parts[count++] = *n;
    }
    if (count < 3)
        return std::nullopt;
    return fromParts(parts[0], parts[1], parts[2]);
}

QString VisitDate::format(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
