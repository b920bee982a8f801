#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <optional>

/// The lines of a bill, statement or receipt that stand for a service: a line that holds a date
/// of service or a procedure code and a sum of money, and that is no total, payment, adjustment
/// or balance line. Dates a document prints for other reasons (statement, print, processed, due
/// and pay-by dates, a birth date, a payment's date) are told apart by the words before them on
/// their line or, in a row of values, by the heading above them. Stateless; never fails.
class ServiceLineFinder {
public:
    struct ServiceLine {
        qsizetype index = 0;
        /// The line's earliest date of service; none when it names the service by its code only.
        std::optional<QDate> date;
        /// The line's first sum of money: its charge.
        qint64 chargeCents = 0;
    };
    static QList<ServiceLine> find(const QStringList &lines);
    /// True when the date that starts at `start` on lines[index] is not a date of service.
    static bool isOtherDate(const QStringList &lines, qsizetype index, qsizetype start);
};
