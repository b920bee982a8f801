/*
 * Collects a user's edits to one document as optional fields. assign turns one name and text value
 * into a checked, normalised field, or returns the message to show; the read helpers do the
 * parsing for amounts, dates and codes, and amountText writes cents back as dollars. applyTo lays
 * the given fields over the stored parsed fields and records their names as user fields through
 * givenFields. A field that was never assigned stays none and leaves the stored value as it is.
 */
#include "services/editing/document_edit.h"

#include <QRegularExpression>

namespace {

/// A text field: trimmed, empty clears it. Line breaks and other control characters would break
/// the list's one-line cards and the summary's table cells.
std::optional<QString> readText(const QString &value, int maxLength, const QString &what, QString *error)
{
    // Trimming comes first, so leading and trailing line breaks are dropped instead of rejected,
    // and the length limit counts the trimmed text in UTF-16 units.
    const QString text = value.trimmed();
    for (const QChar c : text) {
        // Tab is the only control character let through.
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) {
            *error = what + QStringLiteral(" must be one line of text.");
            return std::nullopt;
        }
    }
    if (text.size() > maxLength) {
        *error
            = what + QStringLiteral(" is longer than ") + QString::number(maxLength) + QStringLiteral(" characters.");
        return std::nullopt;
    }
    return text;
}

std::optional<QString> emptyAsNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QStringList DocumentEdit::fieldNames()
{
    // This order is the one the unknown-field message lists.
    return {kKind, kServiceDate, kProvider, kAmount, kAmountDue, kCodeType, kCodes, kDescription};
}

QStringList DocumentEdit::givenFields() const
{
    QStringList names;
    if (kind)
        names << kKind;
    if (serviceDate)
        names << kServiceDate;
    if (provider)
        names << kProvider;
    if (amountCents)
        names << kAmount;
    if (amountDueCents)
        names << kAmountDue;
    if (codeType)
        names << kCodeType;
    if (codes)
        names << kCodes;
    if (description)
        names << kDescription;
    // Sorted, so the names do not depend on the order of the assign calls.
    names.sort();
    return names;
}

std::optional<qint64> DocumentEdit::readAmount(const QString &text, QString *error)
{
    QString t = text.trimmed();
    // Empty text gives none and leaves `error` empty; assign tells this apart from a parse failure
    // by looking at the error.
    if (t.isEmpty())
        return std::nullopt;
    // One leading dollar sign is allowed, with spaces after it.
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1).trimmed();
    // Either digit groups of three joined by commas (1,234,567) or plain digits, then at most two
    // decimals; "1234,5" and "1.234" do not match.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3}(,\\d{3})+|\\d+)(\\.\\d{1,2})?$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) {
        *error = QStringLiteral("'") + text
            + QStringLiteral("' is not an amount in dollars (for example 1234.50, $80 or 1,234.50).");
        return std::nullopt;
    }
    QString whole = m.captured(1);
    whole.remove(QLatin1Char(','));
    QString cents = m.captured(3).mid(1);
    // The decimals are padded to two: ".5" gives "50" and no decimals give "00", so "$1,234.5"
    // becomes 1234 * 100 + 50 = 123450 cents.
    cents = QString(cents + QStringLiteral("00")).left(2);
    // More than ten million dollars is a misreading, not a medical bill.
    constexpr qint64 kLimitDollars = 10'000'000;
    bool ok = false;
    // More than twelve digits are not converted, which keeps toLongLong from overflowing; ok then
    // stays false and the same over-limit message is given.
    const qint64 dollars = whole.size() > 12 ? -1 : whole.toLongLong(&ok);
    if (!ok || dollars > kLimitDollars) {
        *error = QStringLiteral("'") + text + QStringLiteral("' is more than $10,000,000.00.");
        return std::nullopt;
    }
    return dollars * 100 + cents.toLongLong();
}

std::optional<QDate> DocumentEdit::readDate(const QString &text, QString *error)
{
    // Exactly four, two and two digits; an impossible day such as 2023-02-30 gives an invalid
    // QDate and the same format message.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    const QDate date
        = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
    if (!date.isValid()) {
        *error = QStringLiteral("'") + text + QStringLiteral("' is not a date written as YYYY-MM-DD.");
        return std::nullopt;
    }
    const QDate first(2000, 1, 1);
    // The upper bound moves with the clock: today plus 365 days.
    const QDate last = QDate::currentDate().addDays(365);
    if (date < first || date > last) {
        *error = QStringLiteral("The service date must lie between ") + first.toString(Qt::ISODate)
            + QStringLiteral(" and ") + last.toString(Qt::ISODate) + QStringLiteral(".");
        return std::nullopt;
    }
    return date;
}

std::optional<QString> DocumentEdit::readCodes(const QString &text, QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9]{2,8}(-[A-Z0-9]{2})?$"));
    QStringList codes;
    // Upper-cased first, then split on commas, semicolons and whitespace: "99213; j1100 76942-59"
    // becomes "99213, J1100, 76942-59". Empty text gives an empty string and no error.
    for (const QString &piece : text.toUpper().split(separators, Qt::SkipEmptyParts)) {
        if (!code.match(piece).hasMatch()) {
            *error = QStringLiteral("'") + piece
                + QStringLiteral("' is not a procedure code (letters and digits, such as 99213 or J1100, "
                                 "with an optional modifier such as 76942-59).");
            return std::nullopt;
        }
        codes << piece;
    }
    return codes.join(QStringLiteral(", "));
}

QString DocumentEdit::amountText(const std::optional<qint64> &cents)
{
    if (!cents)
        return {};
    // The magnitude is formatted and the sign put in front, so -1505 becomes "-15.05" and 7
    // becomes "0.07".
    const qint64 abs = *cents < 0 ? -*cents : *cents;
    return (*cents < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

std::optional<QString> DocumentEdit::assign(const QString &name, const QString &value)
{
    QString error;
    // The short names "amount", "amountDue" and "date" are taken as aliases; any other name must
    // equal a field constant.
    const QString field = name == QLatin1String("amount") ? kAmount
        : name == QLatin1String("amountDue")              ? kAmountDue
        : name == QLatin1String("date")                   ? kServiceDate
                                                          : name;
    if (field == kKind) {
        const std::optional<DocumentKind> k = DocumentKinds::fromName(value);
        if (!k)
            return QStringLiteral("The kind is bill or eob, not '") + value + QStringLiteral("'.");
        kind = k;
        return std::nullopt;
    }
    if (field == kServiceDate) {
        // Unlike the other fields, an empty service date is rejected rather than taken as none.
        if (value.trimmed().isEmpty())
            return QStringLiteral("A document always has a service date; give one as YYYY-MM-DD.");
        const std::optional<QDate> date = readDate(value, &error);
        if (!date)
            return error;
        serviceDate = date;
        return std::nullopt;
    }
    if (field == kAmount || field == kAmountDue) {
        const std::optional<qint64> cents = readAmount(value, &error);
        // The error is checked instead of the result, because an empty amount returns none without
        // an error.
        if (!error.isEmpty())
            return error;
        (field == kAmount ? amountCents : amountDueCents) = cents;
        return std::nullopt;
    }
    if (field == kCodeType) {
        // Upper-cased before the check, so "cpt" is accepted and kept as "CPT".
        const QString t = value.trimmed().toUpper();
        if (!t.isEmpty()
            && !QStringList {QStringLiteral("CPT"), QStringLiteral("HCPCS"), QStringLiteral("DRG"),
                QStringLiteral("OTHER")}
                    .contains(t))
            return QStringLiteral("The code type is CPT, HCPCS, DRG or OTHER, not '") + value + QStringLiteral("'.");
        codeType = emptyAsNone(t);
        return std::nullopt;
    }
    if (field == kCodes) {
        const std::optional<QString> c = readCodes(value, &error);
        if (!c)
            return error;
        codes = emptyAsNone(*c);
        return std::nullopt;
    }
    if (field == kProvider || field == kDescription) {
        const bool isProvider = field == kProvider;
        const std::optional<QString> t = readText(value, isProvider ? 200 : 500,
            isProvider ? QStringLiteral("The provider") : QStringLiteral("The description"), &error);
        if (!t)
            return error;
        (isProvider ? provider : description) = emptyAsNone(*t);
        return std::nullopt;
    }
    // The message repeats the name as it was given, not its alias target.
    return QStringLiteral("There is no field '") + name + QStringLiteral("'; the fields are ")
        + fieldNames().join(QStringLiteral(", ")) + QStringLiteral(".");
}

ParsedFields DocumentEdit::applyTo(const std::optional<ParsedFields> &stored) const
{
    // Without stored fields the edit starts from default fields.
    ParsedFields::Fields f = stored ? stored->fields() : ParsedFields::Fields {};
    if (serviceDate) {
        // The date is stored at midnight.
        f.detectedDate = QDateTime(*serviceDate, QTime(0, 0));
        // A date the user gives is a service date, no longer the upload day's stand-in.
        f.serviceDateRead.reset();
    }
    if (provider)
        f.provider = *provider;
    if (amountCents)
        f.amountCents = *amountCents;
    if (amountDueCents)
        f.amountDueCents = *amountDueCents;
    if (codeType)
        f.codeType = *codeType;
    if (codes)
        f.codes = *codes;
    if (description)
        f.description = *description;
    // Fields the user filled in are no longer "could not be read".
    if (f.notRead && (provider || amountCents || description || serviceDate))
        f.notRead.reset();
    // withUserFields gets the sorted names of exactly the fields this edit set.
    return ParsedFields(std::move(f)).withUserFields(givenFields());
}
