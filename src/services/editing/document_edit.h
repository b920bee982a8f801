#pragma once

#include "models/document_kind.h"
#include "models/parsed_fields.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

/// A correction of a stored document by its owner. Every field given replaces the stored value
/// (an empty text or amount clears it) and from then on belongs to the user: a later reading of
/// the document (a change of kind, a reading of its text by other rules) never replaces it.
struct DocumentEdit {
    // The names of the fields, as `tallywick-cli show` prints them and ParsedFields::userFields
    // keeps them.
    static inline const QString kKind = QStringLiteral("kind");
    static inline const QString kServiceDate = QStringLiteral("serviceDate");
    static inline const QString kProvider = QStringLiteral("provider");
    static inline const QString kAmount = QStringLiteral("amountCents");
    static inline const QString kAmountDue = QStringLiteral("amountDueCents");
    static inline const QString kCodeType = QStringLiteral("codeType");
    static inline const QString kCodes = QStringLiteral("codes");
    static inline const QString kDescription = QStringLiteral("description");

    std::optional<DocumentKind> kind;
    std::optional<QDate> serviceDate;
    std::optional<std::optional<QString>> provider;
    std::optional<std::optional<qint64>> amountCents;
    std::optional<std::optional<qint64>> amountDueCents;
    std::optional<std::optional<QString>> codeType;
    std::optional<std::optional<QString>> codes;
    std::optional<std::optional<QString>> description;

    bool operator==(const DocumentEdit &) const = default;

    /// Every field name the edit takes, in the order the tool's help lists them.
    static QStringList fieldNames();
    /// The names of the fields this edit gives, sorted.
    QStringList givenFields() const;
    bool isEmpty() const { return givenFields().isEmpty(); }

    /// Takes NAME=VALUE as the tool and the edit dialog give it: amounts in dollars ("1,234.50",
    /// "$80", empty to clear), dates as YYYY-MM-DD, kind "bill" or "eob", code type CPT, HCPCS,
    /// DRG or OTHER. Returns the reason, in a sentence, when the value is not one the field can
    /// hold; the edit is then unchanged. `amount`, `amountDue` and `date` are taken for
    /// amountCents, amountDueCents and serviceDate.
    std::optional<QString> assign(const QString &name, const QString &value);

    /// The stored fields with this edit applied and its fields marked as the user's.
    ParsedFields applyTo(const std::optional<ParsedFields> &stored) const;

    // The value readers behind assign, shared with the edit dialog.
    /// Dollars to cents: digits with thousands commas, at most two decimals, an optional "$";
    /// none (with `error` set) for anything else. An empty text gives none without an error.
    static std::optional<qint64> readAmount(const QString &text, QString *error);
    /// YYYY-MM-DD, a real date from 2000-01-01 to a year from today.
    static std::optional<QDate> readDate(const QString &text, QString *error);
    /// Codes separated by commas or spaces, upper-cased and joined by ", "; each code letters and
    /// digits, with an optional two-character modifier after "-". Empty gives an empty text.
    static std::optional<QString> readCodes(const QString &text, QString *error);
    /// Dollars as the tool reads them back: "1234.50".
    static QString amountText(const std::optional<qint64> &cents);
};
