/*
 * Classifies text as EOB or bill with case-insensitive regular expressions, each built once and
 * reused. signalsIn records whether the text names itself an EOB, how many of three insurer-column
 * phrases appear and whether it asks for payment; recognise turns these into a kind, and
 * self-naming decides alone.
 */
#include "services/parsing/document_kind_recognizer.h"

#include <QRegularExpression>

namespace {

// Every pattern ignores case, so "EXPLANATION OF BENEFITS" matches like the lower-case form.
QRegularExpression pattern(const char *source)
{
    return QRegularExpression(QString::fromLatin1(source), QRegularExpression::CaseInsensitiveOption);
}

// OCR splits and joins words unpredictably, so every space of a phrase allows any whitespace.
const QRegularExpression &namesItself()
{
    static const QRegularExpression re = pattern(
        R"(\bexplanation\s+of\s+benefits?\b|\bthis\s+is\s+not\s+a\s+bill\b|\bnot\s+a\s+bill\b|\bE\.?O\.?B\.?\s+statement\b|\bremittance\s+advice\b)");
    return re;
}

const QRegularExpression &allowedColumn()
{
    static const QRegularExpression re = pattern(R"(\ballowed\b|\ballowable\b)");
    return re;
}

const QRegularExpression &planPaidColumn()
{
    static const QRegularExpression re = pattern(
        R"(\bplan\s+(?:paid|pays|payment)\b|\bpaid\s+by\s+(?:plan|insurance|insurer)\b|\binsurance\s+paid\b|\bwe\s+paid\b|\bbenefit\s+paid\b)");
    return re;
}

const QRegularExpression &patientShareColumn()
{
    static const QRegularExpression re = pattern(
        R"(\b(?:patient|member|your)\s+(?:responsibility|share|owes?)\b|\b(?:what\s+)?you\s+(?:may\s+)?owe\b)");
    return re;
}

const QRegularExpression &paymentRequest()
{
    static const QRegularExpression re = pattern(
        R"(\bamount\s+due\b|\bbalance\s+due\b|\bpayment\s+due\b|\bplease\s+remit\b|\bpay\s+this\s+amount\b|\bremit\s+payment\b|\bdue\s+date\b)");
    return re;
}

} // namespace

DocumentKindRecognizer::Signals DocumentKindRecognizer::signalsIn(const QString &text) const
{
    Signals s;
    s.namesItself = namesItself().match(text).hasMatch();
    // Each column counts once however often it appears, giving 0 to 3.
    s.insurerColumns = int(allowedColumn().match(text).hasMatch()) + int(planPaidColumn().match(text).hasMatch())
        + int(patientShareColumn().match(text).hasMatch());
    s.asksForPayment = paymentRequest().match(text).hasMatch();
    return s;
}

DocumentKind DocumentKindRecognizer::recognise(const QString &text) const
{
    const Signals s = signalsIn(text);
    if (s.namesItself)
        return DocumentKind::Eob;
    // A provider's statement after insurance shows the insurer's columns too, but asks to be paid.
    if (s.insurerColumns >= 2 && !s.asksForPayment)
        return DocumentKind::Eob;
    // Text showing "Allowed" and "Plan paid" but also "Amount due" ends here as a bill, as does
    // empty text.
    return DocumentKind::Bill;
}
