#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

/// The one way the program writes money, dates, durations and counts for a person to read: money
/// as US dollars with thousands separators ("$16,704.00"), dates in the order of the user's locale
/// with the month named ("Jul 15, 2024" in the United States, "15 Jul 2024" in Britain), so that
/// every screen, notice and report says the same thing the same way.
class DisplayFormat {
public:
    /// "$16,704.00"; "-$12.50" below zero.
    static QString money(qint64 cents);
    /// As above; `missing` when there is no amount.
    static QString money(const std::optional<qint64> &cents, const QString &missing);
    /// A JSON-style dollar number (125.5) as money ("$125.50").
    static QString dollars(double amount);

    /// The user's locale; the neutral "C" locale (no language chosen) counts as American English.
    static QLocale userLocale();
    /// A day with its month named, in the locale's order of day, month and year.
    static QString date(const QDate &date, const QLocale &locale = userLocale());
    /// A stored date text ("2024-07-15") as `date` writes it; other texts unchanged.
    static QString dateText(const QString &storedDate, const QLocale &locale = userLocale());
    /// A moment: its day as `date`, then "at" and the locale's short time ("Jul 15, 2024 at 3:04 PM").
    static QString dateTime(const QDateTime &moment, const QLocale &locale = userLocale());

    /// How long something took, in words: "less than a second", "4 seconds", "2 minutes 5 seconds".
    static QString duration(qint64 milliseconds);
    /// A count with its noun: "1 finding", "1,204 findings".
    static QString counted(qint64 n, const QString &one, const QString &many);
};
