#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

/// The year-month-day text that names a visit ("2024-03-07"), read the one way every part of the
/// program reads it: pieces split at "-", each an optional "+" and ASCII digits; a month or day
/// out of range rolls over by calendar arithmetic (2024-13-01 is 2025-01-01, 2024-02-30 is
/// 2024-03-01, day 0 the last day of the previous month).
class VisitDate {
public:
    enum class Pieces {
        ExactlyThree, // any other number of pieces gives no date
        FirstThree, // pieces after the third are not read
    };

    static std::optional<QDate> parse(QStringView text, Pieces pieces = Pieces::ExactlyThree);
    /// The date that year, month and day name after rollover; none beyond the calendar's range.
    /// Year 0 is the year before 1 (QDate's year -1).
    static std::optional<QDate> fromParts(qint64 year, qint64 month, qint64 day);
    /// "YYYY-MM-DD".
    static QString format(const QDate &date);
};
