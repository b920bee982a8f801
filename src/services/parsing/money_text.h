#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

/// Sums of money as documents print them. A figure counts only when it is written as money: a
/// currency sign ("$", "RM") or a two-digit cents part, so that years, dates, times, ZIP codes and
/// phone, account or claim numbers are not read as money; a figure that runs on into or out of
/// other digits, a date or a time ("2024", "03/04", "10:30") is no figure at all. Recognition's
/// stray spaces inside a figure ("$ 1 ,234.50") and a comma read for the decimal point ("9,90")
/// are allowed.
class MoneyText {
public:
    struct Figure {
        qint64 cents = 0;
        qsizetype start = 0;
        qsizetype end = 0;
        /// Written with a minus sign before it: a credit, never something to pay.
        bool negative = false;
    };
    /// The figures of a line, left to right.
    static QList<Figure> figuresIn(const QString &line);
    /// Only the figures that are not credits.
    static QList<Figure> amountsIn(const QString &line);
};
