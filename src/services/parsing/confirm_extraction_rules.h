#pragma once

#include "models/document_kind.h"
#include "models/eob_fields.h"
#include "models/parsed_fields.h"
#include "services/parsing/confirm_answer.h"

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
    /// number), provider and description trimmed (absent when blank), the selected date, code type,
    /// codes and the amount due passed through, no visit name. Fields marked not read stay marked
    /// while the amount, provider and description are left blank. A date kept on the upload day
    /// because none was read stays marked as no date of service.
    static ParsedFields answer(const ParsedFields &initial, const QDateTime &selectedDate, const QString &amountText,
        const QString &providerText, const QString &descriptionText);
    /// What the dialog says instead of the text when the page could not be read reliably.
    static QString notReadText()
    {
        return QStringLiteral("The page could not be read reliably, so no fields were filled in. "
                              "Please enter them from the document.");
    }
    /// The answer when the user saves without changing anything; fields marked not read are
    /// kept as they are (empty, no date).
    static ParsedFields acceptAsIs(const ParsedFields &initial, const QDateTime &now);

    // The kind of document: a two-way choice above the fields, preselected with the recognised
    // kind; the answer carries the chosen one.
    /// Accessible name of the choice.
    static QString kindChoiceLabel() { return QStringLiteral("Document type"); }
    /// "Bill" or "EOB (Explanation of Benefits)", the two options.
    static QString kindOptionText(DocumentKind kind);
    /// "Save this bill" or "Save this EOB".
    static QString saveButtonText(DocumentKind kind);
    /// The amount field's label: an EOB's amount is what the provider billed.
    static QString amountLabel(DocumentKind kind);
    /// Asked before an EOB is saved without an amount billed or without a service date that was
    /// read from it (the audit can then not match it to its bill); none when nothing is missing
    /// or the document is a bill. `dateWasRead`: the initial fields held a date or the user chose
    /// one.
    static std::optional<QString> missingEobFieldsQuestion(
        DocumentKind kind, const QString &amountText, bool dateWasRead);
    /// The amount row's label in the window: "Amount", or "Amount billed" for an EOB.
    static QString amountRowLabel(DocumentKind kind);
    /// The label of the row that shows eobDetailsText.
    static QString eobDetailsLabel() { return QStringLiteral("From the EOB"); }
    /// What an EOB says beyond the fields the user confirms (payer, claim, allowed, plan paid,
    /// patient responsibility, number of services), one line; empty when it says none of them.
    static QString eobDetailsText(const EobFields &eob);
    /// The two answers to missingEobFieldsQuestion.
    static QString saveAnywayText() { return QStringLiteral("Save anyway"); }
    static QString goBackText() { return QStringLiteral("Go back"); }
    /// The answer of the dialog with its kind.
    static ConfirmAnswer answerWithKind(ParsedFields fields, DocumentKind kind)
    {
        return ConfirmAnswer {std::move(fields), kind};
    }
};
