/*
 * Formats money, dates, moments, durations and counts as text. Money and counts always use US
 * English separators, while dates take the caller's locale only for the order of day, month and
 * year and always write the month by its short name. Durations are built from counted, and
 * dateText and dateTime are built from date.
 */
#include "base/display_format.h"

#include <cmath>

namespace {
const QLocale &american()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

/// The pattern with the month named: the locale's short pattern decides only the order.
QString namedMonthPattern(const QLocale &locale)
{
    const QString shortPattern = locale.dateFormat(QLocale::ShortFormat);
    // A letter missing from the pattern sorts last, at the pattern's length.
    const auto at = [&](QChar c) {
        const qsizetype i = shortPattern.indexOf(c);
        return i < 0 ? shortPattern.size() : i;
    };
    const qsizetype d = at(QLatin1Char('d'));
    const qsizetype m = at(QLatin1Char('M'));
    const qsizetype y = at(QLatin1Char('y'));
    // 'dd/MM/yyyy' gives d=0, M=3, y=6, hence 'd MMM yyyy'; 'M/d/yy' gives M=0, d=2, hence 'MMM d,
    // yyyy'; 'yyyy-MM-dd' puts the year first.
    if (y < m && y < d)
        return QStringLiteral("yyyy MMM d");
    if (d < m)
        return QStringLiteral("d MMM yyyy");
    return QStringLiteral("MMM d, yyyy");
}
} // namespace

QString DisplayFormat::money(qint64 cents)
{
    const bool negative = cents < 0;
    // Negated in unsigned arithmetic so that the lowest qint64 value cannot overflow; -1250 gives
    // a magnitude of 1250, written '-$12.50'.
    const quint64 magnitude = negative ? 0 - quint64(cents) : quint64(cents);
    // Whole dollars get US thousands separators and cents are padded to two digits: 1670400
    // becomes '$16,704.00' and 5 becomes '$0.05'.
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + american().toString(magnitude / 100)
        + QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString DisplayFormat::money(const std::optional<qint64> &cents, const QString &missing)
{
    return cents ? money(*cents) : missing;
}

QString DisplayFormat::dollars(double amount)
{
    // Rounded to the nearest cent, halves away from zero: 125.5 gives 12550 cents, '$125.50'.
    return money(qint64(std::llround(amount * 100.0)));
}

QLocale DisplayFormat::userLocale()
{
    const QLocale system = QLocale::system();
    // A system locale with no language falls back to American English.
    return system.language() == QLocale::C ? american() : system;
}

QString DisplayFormat::date(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return QString();
    return locale.toString(date, namedMonthPattern(locale));
}

QString DisplayFormat::dateText(const QString &storedDate, const QLocale &locale)
{
    // Only ISO text such as '2024-07-15', after trimming, is rewritten; any other text, empty text
    // included, comes back untouched.
    const QDate day = QDate::fromString(storedDate.trimmed(), Qt::ISODate);
    return day.isValid() ? date(day, locale) : storedDate;
}

QString DisplayFormat::dateTime(const QDateTime &moment, const QLocale &locale)
{
    if (!moment.isValid())
        return QString();
    // Converted to local time first, so the day and the time match the user's clock.
    const QDateTime local = moment.toLocalTime();
    return date(local.date(), locale) + QStringLiteral(" at ")
        + locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
}

QString DisplayFormat::duration(qint64 milliseconds)
{
    // Below one second there is no rounding; from one second up it rounds half up: 1499 ms is '1
    // second', and 59500 ms is 60 seconds and so becomes '1 minute'.
    if (milliseconds < 1000)
        return QStringLiteral("less than a second");
    const qint64 seconds = (milliseconds + 500) / 1000;
    if (seconds < 60)
        return counted(seconds, QStringLiteral("second"), QStringLiteral("seconds"));
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    const QString whole = counted(minutes, QStringLiteral("minute"), QStringLiteral("minutes"));
    // Minutes never roll into hours: 3725 s is '62 minutes 5 seconds'.
    return rest == 0 ? whole
                     : whole + QLatin1Char(' ') + counted(rest, QStringLiteral("second"), QStringLiteral("seconds"));
}

QString DisplayFormat::counted(qint64 n, const QString &one, const QString &many)
{
    // Only exactly 1 takes the singular; 0 and negative numbers take the plural, as in '0
    // seconds'.
    return american().toString(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}
