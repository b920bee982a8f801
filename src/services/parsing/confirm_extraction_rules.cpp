/*
 * Implements the confirm dialog's field rules: writing and reading MM/DD/YYYY dates, turning cents
 * into dollar text and back, cutting typed amounts, and labels that switch between bill and EOB
 * wording. answer builds the saved ParsedFields from the typed texts, carrying code type, codes
 * and amount due over from the initial fields and deciding whether the date counts as read;
 * acceptAsIs calls answer with the initial values. The EOB question and details text sum up what
 * an EOB lacks or holds before it is saved.
 */
#include "services/parsing/confirm_extraction_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

QString ConfirmExtractionRules::formatDate(const QDate &date)
{
    // Month and day padded to two digits: 3 July 2024 gives "07/03/2024".
    return QString::asprintf("%02d/%02d/%d", date.month(), date.day(), date.year());
}

std::optional<QDate> ConfirmExtractionRules::parseDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day, so capture 3 goes first; "02/30/2024" matches the pattern but
    // is no valid date and gives none.
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDateTime ConfirmExtractionRules::initialDate(const ParsedFields &initial, const QDateTime &now)
{
    return initial.detectedDate() ? *initial.detectedDate() : now;
}

QString ConfirmExtractionRules::amountText(const std::optional<qint64> &amountCents)
{
    if (!amountCents)
        return {};
    const qint64 cents = *amountCents;
    // Sign and magnitude are split so the cents part is never negative: -1205 gives "-12.05".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QString::asprintf("%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
        static_cast<long long>(magnitude % 100));
}

QString ConfirmExtractionRules::filterAmountText(const QString &text)
{
    // Anchored only at the start and needing a leading digit: "12.345" keeps "12.34", "12abc"
    // keeps "12", ".5" fails.
    static const QRegularExpression pattern(QStringLiteral("^\\d+\\.?\\d{0,2}"));
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

ParsedFields ConfirmExtractionRules::answer(const ParsedFields &initial, const QDateTime &selectedDate,
    const QString &amountText, const QString &providerText, const QString &descriptionText)
{
    ParsedFields::Fields f;
    const QString amount = amountText.trimmed();
    if (!amount.isEmpty()) {
        bool ok = false;
        const double value = amount.toDouble(&ok);
        // 9.0e18 stays under the qint64 limit of about 9.22e18, so llround cannot overflow;
        // "0.125" becomes 12.5 and rounds to 13 cents.
        const double cents = value * 100.0;
        // Out of range of whole cents counts as unreadable.
        if (ok && std::isfinite(cents) && std::fabs(cents) < 9.0e18)
            f.amountCents = static_cast<qint64>(std::llround(cents));
    }
    const QString provider = providerText.trimmed();
    if (!provider.isEmpty())
        f.provider = provider;
    const QString description = descriptionText.trimmed();
    if (!description.isEmpty())
        f.description = description;
    f.detectedDate = selectedDate;
    // Code type and codes are not typed in this form, so they pass through from the initial
    // fields.
    f.codeType = initial.codeType();
    f.codes = initial.codes();
    // The amount due is read, never typed here: it stays as read.
    f.amountDueCents = initial.amountDueCents();
    // Kept on the day offered when no date of service was read (the upload day), the date stays
    // marked as no date of service; a date the user picks is one.
    const bool keptOffered = initial.detectedDate() ? selectedDate.date() == initial.detectedDate()->date()
                                                    : selectedDate.date() == QDate::currentDate();
    // Only a kept date that was not already a read service date is marked unread; otherwise
    // serviceDateRead keeps its default from Fields.
    if (keptOffered && (!initial.detectedDate() || !initial.serviceDateRead()))
        f.serviceDateRead = false;
    // A page that could not be read stays marked so until the user fills something in.
    if (initial.isNotRead() && !f.amountCents && !f.provider && !f.description)
        f.notRead = true;
    return ParsedFields(f);
}

ParsedFields ConfirmExtractionRules::acceptAsIs(const ParsedFields &initial, const QDateTime &now)
{
    // Nothing was read, so nothing is accepted: not even today's date as the date of service.
    if (initial.isNotRead())
        return initial;
    ParsedFields kept = answer(initial, initialDate(initial, now), amountText(initial.amountCents()),
        initial.provider().value_or(QString()), initial.description().value_or(QString()));
    // answer compares with QDate::currentDate(), so when `now` falls on another day it would not
    // mark the date unread; this makes sure it is.
    if (!initial.detectedDate()) {
        ParsedFields::Changes unread;
        unread.serviceDateRead = false;
        kept = kept.copyWith(unread);
    }
    return kept;
}

QString ConfirmExtractionRules::kindOptionText(DocumentKind kind)
{
    return kind == DocumentKind::Eob ? QStringLiteral("EOB (Explanation of Benefits)") : QStringLiteral("Bill");
}

QString ConfirmExtractionRules::saveButtonText(DocumentKind kind)
{
    return kind == DocumentKind::Eob ? QStringLiteral("Save this EOB") : QStringLiteral("Save this bill");
}

QString ConfirmExtractionRules::amountLabel(DocumentKind kind)
{
    return kind == DocumentKind::Eob ? QStringLiteral("Amount billed ($)") : QStringLiteral("Amount ($)");
}

QString ConfirmExtractionRules::amountRowLabel(DocumentKind kind)
{
    return kind == DocumentKind::Eob ? QStringLiteral("Amount billed") : QStringLiteral("Amount");
}

QString ConfirmExtractionRules::eobDetailsText(const EobFields &eob)
{
    QStringList parts;
    if (eob.payer)
        parts << QStringLiteral("Payer: ") + *eob.payer;
    if (eob.claimNumber)
        parts << QStringLiteral("Claim: ") + *eob.claimNumber;
    // Reuses amountText, so 1250 cents shows as "$12.50".
    const auto dollars = [](qint64 cents) -> QString { return QStringLiteral("$") + amountText(cents); };
    if (eob.allowedCents)
        parts << QStringLiteral("Allowed: ") + dollars(*eob.allowedCents);
    if (eob.planPaidCents)
        parts << QStringLiteral("Plan paid: ") + dollars(*eob.planPaidCents);
    if (eob.patientResponsibilityCents)
        parts << QStringLiteral("Patient responsibility: ") + dollars(*eob.patientResponsibilityCents);
    // Singular only for exactly one line: "1 service", "2 services".
    if (!eob.lines.isEmpty())
        parts << QString::number(eob.lines.size())
                + (eob.lines.size() == 1 ? QStringLiteral(" service") : QStringLiteral(" services"));
    return parts.join(QStringLiteral("  ·  "));
}

std::optional<QString> ConfirmExtractionRules::missingEobFieldsQuestion(
    DocumentKind kind, const QString &amountText, bool dateWasRead)
{
    if (kind != DocumentKind::Eob)
        return std::nullopt;
    const bool noAmount = amountText.trimmed().isEmpty();
    if (!noAmount && dateWasRead)
        return std::nullopt;
    // Once either is missing, exactly one of three wordings applies, and "them" goes with both.
    const bool both = noAmount && !dateWasRead;
    const QString missing = both ? QStringLiteral("amount billed and no service date")
        : noAmount               ? QStringLiteral("amount billed")
                                 : QStringLiteral("service date");
    return QStringLiteral("This EOB has no ") + missing + QStringLiteral(". Without ")
        + (both ? QStringLiteral("them") : QStringLiteral("it"))
        + QStringLiteral(" the audit cannot match the EOB to its bill. Save it anyway?");
}
