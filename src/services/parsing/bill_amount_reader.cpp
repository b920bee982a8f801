/*
 * Reads a bill's total charges in cents by trying three sources in turn: a labelled total line,
 * then the sum of service-line charges, then the largest money figure that does not overlap an
 * identifier. Labels are matched on folded text left of a line's first figure, after lines that
 * speak of tax alone or carry a decoy word are rejected. Among matching lines a higher rank wins
 * and equal ranks go to the lower line, while a rank-2 total with any tax line beneath it is
 * passed over.
 */
#include "services/parsing/bill_amount_reader.h"

#include "services/parsing/label_text.h"
#include "services/parsing/money_text.h"
#include "services/parsing/non_code_numbers.h"
#include "services/parsing/service_line_finder.h"
#include "services/parsing/text_rules.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A folded phrase paired with how directly it names the charges; in labelledTotal rank 3 beats 2,
// and 2 beats 1.
struct Label {
    const char *folded;
    int rank; // higher names the charges more directly
};

// Longer labels first: the first that matches names the line.
const std::array<Label, 23> kLabels {{
    {"total amount due", 1},
    {"total due", 1},
    {"amount due", 1},
    {"balance due", 1},
    {"amount payable", 1},
    {"total charges", 3},
    {"total charge", 3},
    {"charges total", 3},
    {"total billed", 3},
    {"amount billed", 3},
    {"billed amount", 3},
    {"billed charges", 3},
    {"total amount billed", 3},
    {"billed", 3},
    {"charges", 3},
    {"grand total", 2},
    {"total amount", 2},
    {"invoice total", 2},
    {"statement total", 2},
    {"nett total", 2},
    {"net total", 2},
    {"total sales", 2},
    {"total", 2},
}};

// A line with one of these words is about something other than what the services cost.
const QStringList kDecoys = {QStringLiteral("paid"), QStringLiteral("payment"), QStringLiteral("payments"),
    QStringLiteral("received"), QStringLiteral("insurance"), QStringLiteral("adjustment"),
    QStringLiteral("adjustments"), QStringLiteral("discount"), QStringLiteral("discounts"), QStringLiteral("savings"),
    QStringLiteral("credit"), QStringLiteral("credits"), QStringLiteral("refund"), QStringLiteral("previous"),
    QStringLiteral("prior"), QStringLiteral("items"), QStringLiteral("qty"), QStringLiteral("quantity"),
    QStringLiteral("subtotal"), QStringLiteral("sub"), QStringLiteral("allowed"), QStringLiteral("deductible"),
    QStringLiteral("coinsurance"), QStringLiteral("copay"), QStringLiteral("plan"), QStringLiteral("cash"),
    QStringLiteral("change"), QStringLiteral("tendered"), QStringLiteral("rounding"), QStringLiteral("excluding"),
    QStringLiteral("excl"), QStringLiteral("not"), QStringLiteral("non"), QStringLiteral("covered"),
    QStringLiteral("write"), QStringLiteral("patient")};
const QStringList kTaxWords
    = {QStringLiteral("tax"), QStringLiteral("vat"), QStringLiteral("gst"), QStringLiteral("hst")};
// Tax words mark a tax-only line unless one of these also appears, so "Total including tax" can
// still be a total.
const QStringList kTaxIncluded = {QStringLiteral("incl"), QStringLiteral("including"), QStringLiteral("included"),
    QStringLiteral("inclusive"), QStringLiteral("inc"), QStringLiteral("with"), QStringLiteral("after")};

bool aboutTaxOnly(const QString &folded)
{
    return LabelText::hasAnyWord(folded, kTaxWords) && !LabelText::hasAnyWord(folded, kTaxIncluded);
}

// Returns the first kLabels entry found as a word; null for empty text, a tax-only line or any
// decoy word, so "Total paid" gives nothing although "total" is a label.
const Label *labelOf(const QString &folded)
{
    if (folded.isEmpty() || aboutTaxOnly(folded) || LabelText::hasAnyWord(folded, kDecoys))
        return nullptr;
    for (const Label &label : kLabels)
        if (LabelText::hasWord(folded, QString::fromLatin1(label.folded)))
            return &label;
    return nullptr;
}

// A tax line holds a figure, and the text before its first figure speaks of tax alone.
bool isTaxLine(const QString &line)
{
    const QList<MoneyText::Figure> money = MoneyText::amountsIn(line);
    return !money.isEmpty() && aboutTaxOnly(LabelText::fold(line.left(money.first().start)));
}

std::optional<qint64> labelledTotal(const QStringList &lines)
{
    // taxBelow[i]: a tax line stands below line i.
    std::vector<bool> taxBelow(size_t(lines.size()) + 1, false);
    // Filled bottom-up: the extra slot stays false and each entry ORs the one below with whether
    // the next line is a tax line; with a tax line at index 2 of three lines, entries 0 and 1 are
    // true and 2 is false.
    for (qsizetype i = lines.size(); i-- > 0;)
        taxBelow[size_t(i)] = taxBelow[size_t(i) + 1] || (i + 1 < lines.size() && isTaxLine(lines[i + 1]));
    const Label *bestLabel = nullptr;
    qint64 best = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QList<MoneyText::Figure> money = MoneyText::amountsIn(line);
        // Only the text left of the first figure is checked, so words after the amount cannot name
        // the line.
        const Label *label = labelOf(LabelText::fold(money.isEmpty() ? line : line.left(money.first().start)));
        if (!label)
            continue;
        std::optional<qint64> cents;
        if (!money.isEmpty()) {
            // A total row's first figure stands in its charges column.
            cents = money.first().cents;
        } else {
            // A label alone on its line takes the figure that stands alone on the next.
            qsizetype next = i + 1;
            // Blank lines between a lone label and its figure are skipped.
            while (next < lines.size() && lines[next].trimmed().isEmpty())
                ++next;
            if (next < lines.size()) {
                const QString below = lines[next].trimmed();
                const QList<MoneyText::Figure> figures = MoneyText::amountsIn(below);
                // The next line must hold exactly one figure with nothing but text that folds to
                // empty before it.
                if (figures.size() == 1 && LabelText::fold(below.left(figures.first().start)).isEmpty())
                    cents = figures.first().cents;
            }
        }
        if (!cents)
            continue;
        // A total with a tax line after it is the subtotal the tax is added to.
        if (label->rank == 2 && taxBelow[size_t(i)])
            continue;
        // The bottom-most of the most direct labels.
        if (!bestLabel || label->rank >= bestLabel->rank) {
            // Because >= lets an equal rank replace an earlier one, the lowest line of the best
            // rank wins.
            bestLabel = label;
            best = *cents;
        }
    }
    if (!bestLabel)
        return std::nullopt;
    return best;
}

std::optional<qint64> largestMoney(const QString &text)
{
    // Identifier spans are found in the whole text, so each per-line figure offset is shifted by
    // lineStart before comparing.
    const QList<TextRules::Span> identifiers = NonCodeNumbers::identifiersIn(text);
    std::optional<qint64> best;
    qsizetype lineStart = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const MoneyText::Figure &f : MoneyText::amountsIn(line)) {
            if (NonCodeNumbers::overlaps(identifiers, lineStart + f.start, lineStart + f.end))
                continue;
            if (!best || f.cents > *best)
                best = f.cents;
        }
        // The +1 counts the newline that split removed.
        lineStart += line.size() + 1;
    }
    return best;
}

} // namespace

std::optional<qint64> BillAmountReader::chargesCents(const QString &raw)
{
    const QString text = TextRules::withValidUtf16(raw);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A labelled total wins even when service lines are also present.
    if (const auto total = labelledTotal(lines))
        return total;
    const QList<ServiceLineFinder::ServiceLine> services = ServiceLineFinder::find(lines);
    if (!services.isEmpty()) {
        // Reached only when no labelled total was found.
        qint64 sum = 0;
        for (const ServiceLineFinder::ServiceLine &s : services)
            sum += s.chargeCents;
        return sum;
    }
    return largestMoney(text);
}
