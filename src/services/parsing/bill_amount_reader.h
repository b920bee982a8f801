#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

/// The amount of a bill, statement or EOB read from its text: its total charges. The labelled
/// total when one is printed ("Total charges", "Amount billed", "Charges", "Total", …, a total
/// that a tax line follows being a subtotal); else the sum of its service lines' charges; else
/// the largest figure written as money (a currency sign or two decimals) that is no part of a
/// date, time, identifier or code. A figure is never a piece of a longer number.
class BillAmountReader {
public:
    static std::optional<qint64> chargesCents(const QString &text);
};
