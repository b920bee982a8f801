#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// Dates as documents print them: 08/05/2024, 8-5-24, 2024-08-05 and the six-digit 080524 of
/// older forms, two-digit years taken in the century that puts them nearest before next year.
class PrintedDate {
public:
    /// A date and where the text prints it.
    struct Occurrence {
        QDate date;
        qsizetype start = 0;
        qsizetype end = 0;
    };
    /// Every date in a text, in order.
    static QList<Occurrence> allIn(const QString &text, bool sixDigits = false);
    /// One word that is a date and nothing else; the six-digit form only when `sixDigits`
    /// (a column of dates, or after a service-date label), since alone it is any number.
    static std::optional<QDate> fromWord(const QString &word, bool sixDigits = false);
    /// The first date in a text; none when there is none.
    static std::optional<QDate> firstIn(const QString &text, bool sixDigits = false);
    /// The date the text labels as the date of service: after "Date(s) of service", "Service
    /// date", "DOS", "Claims between … and …", "From … Thru …" on the same line, or when the
    /// label heads a column, the first date on the next two lines. None when no label has one.
    static std::optional<QDate> labelledServiceDate(const QStringList &lines);
    /// A two-digit year as a full year.
    static int fullYear(int twoDigitYear);
};
