/*
 * Marks the spans of a text where numbers name or locate something. Each kind has its own regular
 * expression, its matches are added to one list, and the list is then sorted by start.
 * identifiersIn covers labelled tokens, hyphenated identifiers, phones, ZIP codes and street
 * numbers. in adds sums of money to these, and overlaps tests a candidate range against either
 * list. Spans are neither merged nor deduplicated.
 */
#include "services/parsing/non_code_numbers.h"

#include <QRegularExpression>

#include <algorithm>

namespace NonCodeNumbers {

namespace {

constexpr auto kCi = QRegularExpression::CaseInsensitiveOption;

// Appends only the chosen group's range, and only when that group matched something, so for zip
// and street the state or street name stays outside the span.
void collect(const QRegularExpression &re, const QString &text, int group, QList<TextRules::Span> &out)
{
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(group) > 0)
            out.append({m.capturedStart(group), m.capturedEnd(group)});
    }
}

} // namespace

QList<TextRules::Span> identifiersIn(QStringView view)
{
    const QString text = view.toString();
    QList<TextRules::Span> spans;
    // The token after an identifier's label: "Account No: NO-55821", "Claim #: 4410-99821".
    static const QRegularExpression labelled(
        QStringLiteral(
            R"(\b(?:account|acct|claim|member|subscriber|policy|group|invoice|reference|ref|mrn|medical\s+record|patient\s+id|insured'?s?\s+i\.?d\.?)\b\.?)"
            R"([ \t]*(?:(?:no|number|num|id)\b\.?|#)?[ \t]*[:#]?[ \t]*([A-Za-z0-9][A-Za-z0-9-]*))"),
        kCi);
    // Group 1 is the token itself, so the label word is not marked.
    collect(labelled, text, 1, spans);
    // Identifiers joined by hyphens: NO-55821, 24-118830-02, MS-30418 (a code's two-character
    // modifier, 99213-25, is not one).
    static const QRegularExpression hyphenated(
        QStringLiteral(R"(\b(?:[A-Za-z0-9]+-)+[A-Za-z0-9]*\d{3,}[A-Za-z0-9]*\b|\b\d{3,}(?:-[A-Za-z0-9]{3,})+\b)"));
    collect(hyphenated, text, 0, spans);
    // Phone numbers: (541) 555-0143, 541-555-0143, 1-800-555-0162, 541.555.0143.
    static const QRegularExpression phone(
        QStringLiteral(R"((?:\b1[ .-])?(?:\(\d{3}\)|\b\d{3})[ .-]?\d{3}[ .-]\d{4}\b)"));
    collect(phone, text, 0, spans);
    // A ZIP code after its state: "Springfield, OR 97477", "EUGENE OR 97401-1234".
    static const QRegularExpression zip(QStringLiteral(R"(\b[A-Z]{2},?[ \t]+(\d{5}(?:-\d{4})?)\b)"));
    collect(zip, text, 1, spans);
    // A street number: "4417 Alder Street", "92 Fern Court", "1550 FERRY ST".
    static const QRegularExpression street(
        QStringLiteral(R"(\b(\d{1,6})[ \t]+(?:[NSEW]\.?[ \t]+)?(?:[A-Za-z][A-Za-z'.]*[ \t]+){1,3})"
                       R"((?:street|st|avenue|ave|road|rd|boulevard|blvd|lane|ln|drive|court|way|parkway|pkwy|)"
                       R"(place|highway|hwy|circle|terrace|trail|square|plaza|suite)\b\.?)"),
        kCi);
    collect(street, text, 1, spans);
    // The kinds are appended one after another, so sorting by start is needed to give position
    // order.
    std::sort(spans.begin(), spans.end(),
        [](const TextRules::Span &a, const TextRules::Span &b) { return a.start < b.start; });
    return spans;
}

QList<TextRules::Span> in(QStringView view)
{
    const QString text = view.toString();
    QList<TextRules::Span> spans = identifiersIn(view);
    // Sums of money: "$434.56", "$96", "1,850.00", "210.00" (payments and charges, never codes).
    static const QRegularExpression money(QStringLiteral(
        R"(\$[ \t]?\d[\d,]*(?:\.\d{2})?\b|(?<![\d.])\d{1,3}(?:,\d{3})*\.\d{2}\b|(?<![\d.,])\d+\.\d{2}\b)"));
    // Money spans are appended after the identifiers, and the whole list is sorted again.
    collect(money, text, 0, spans);
    std::sort(spans.begin(), spans.end(),
        [](const TextRules::Span &a, const TextRules::Span &b) { return a.start < b.start; });
    return spans;
}

bool overlaps(const QList<TextRules::Span> &spans, qsizetype start, qsizetype end)
{
    // Half-open test: a span [3, 8) and a range [8, 10) only touch, so they do not overlap; an
    // empty list gives false.
    return std::any_of(
        spans.cbegin(), spans.cend(), [&](const TextRules::Span &s) { return s.start < end && start < s.end; });
}

} // namespace NonCodeNumbers
