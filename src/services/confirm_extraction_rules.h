#pragma once

#include "models/parsed_fields.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

/// The entry rules of the confirm dialog, shared by its window and its terminal form: how the
/// fields start, how typed amounts are cut back, and how the answer is built on save.
class ConfirmExtractionRules {
public:
    /// MM/DD/YYYY with leading zeros.
    static QString formatDate(const QDate &date);
    /// Reads MM/DD/YYYY (one or two digits for month and day); none when it is not a real date.
    static std::optional<QDate> parseDate(const QString &text);
    /// The detected date, or `now` when none was detected.
    static QDateTime initialDate(const ParsedFields &initial, const QDateTime &now);
    /// First and last day the date picker offers.
    static QDate firstSelectableDate() { return QDate(2000, 1, 1); }
    static QDate lastSelectableDate(const QDateTime &now) { return now.addDays(365).date(); }

    /// Cents as dollars with two decimals ("12.50"); empty without an amount.
    static QString amountText(const std::optional<qint64> &amountCents);
    /// The longest leading part of the text made of digits, at most one point and at most two
    /// digits after it ("12.345" -> "12.34", ".5" -> "", "abc" -> "").
    static QString filterAmountText(const QString &text);

    /// The answer of "Save this bill": the amount read from its text (absent when blank or not a
    /// number), provider and description trimmed (absent when blank), the selected date, code type
    /// and codes passed through, no visit name.
    static ParsedFields answer(const ParsedFields &initial, const QDateTime &selectedDate, const QString &amountText,
                               const QString &providerText, const QString &descriptionText);
    /// The answer when the user saves without changing anything.
    static ParsedFields acceptAsIs(const ParsedFields &initial, const QDateTime &now);
};
