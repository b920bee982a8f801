#include "services/parsing/total_suggester.h"

#include "services/parsing/label_text.h"
#include "services/parsing/layout_reader.h"
#include "services/parsing/money_text.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct Label {
    const char *folded; // the label as fold() writes it
    const char *shown;
    int rank; // higher asks the patient more directly
    bool isTotal; // a plain total, which a later tax line shows to be a subtotal
};

// Longer labels first: the first that matches names the line.
const std::array<Label, 27> kLabels {{
    {"total amount due", "Total amount due", 3, false},
    {"total amount payable", "Total amount due", 3, false},
    {"amount payable", "Amount due", 3, false},
    {"total payable", "Amount due", 3, false},
    {"amount you owe", "You owe", 3, false},
    {"patient responsibility", "Patient responsibility", 3, false},
    {"your responsibility", "Patient responsibility", 3, false},
    {"patient balance", "Balance due", 3, false},
    {"amount due", "Amount due", 3, false},
    {"balance due", "Balance due", 3, false},
    {"total due", "Total due", 3, false},
    {"amount owed", "Amount owed", 3, false},
    {"balance owed", "Balance due", 3, false},
    {"you owe", "You owe", 3, false},
    {"please pay", "Please pay", 3, false},
    {"pay this amount", "Pay this amount", 3, false},
    {"amount to pay", "Amount to pay", 3, false},
    {"grand total", "Total", 2, true},
    {"nett total", "Total", 2, true},
    {"net total", "Total", 2, true},
    {"total sales", "Total", 2, true},
    {"total amount", "Total", 2, true},
    {"new balance", "Balance", 2, false},
    {"current balance", "Balance", 2, false},
    {"account balance", "Balance", 2, false},
    {"balance", "Balance", 2, false},
    {"total", "Total", 2, true},
}};

// Words that make a line something other than what the patient is asked for, even when it also
// carries a label word ("Change due", "Total paid", "Insurance payments").
const QStringList kDecoys = {
    QStringLiteral("cash"),
    QStringLiteral("change"),
    QStringLiteral("tendered"),
    QStringLiteral("tender"),
    QStringLiteral("paid"),
    QStringLiteral("payments"),
    QStringLiteral("received"),
    QStringLiteral("insurance"),
    QStringLiteral("adjustment"),
    QStringLiteral("adjustments"),
    QStringLiteral("discount"),
    QStringLiteral("discounts"),
    QStringLiteral("savings"),
    QStringLiteral("saved"),
    QStringLiteral("credit"),
    QStringLiteral("credits"),
    QStringLiteral("refund"),
    QStringLiteral("previous"),
    QStringLiteral("prior"),
    QStringLiteral("items"),
    QStringLiteral("qty"),
    QStringLiteral("quantity"),
    QStringLiteral("points"),
    QStringLiteral("forward"),
    QStringLiteral("subtotal"),
    QStringLiteral("sub"),
    QStringLiteral("before"),
    QStringLiteral("allowed"),
    QStringLiteral("deductible"),
    QStringLiteral("plan"),
    QStringLiteral("tip"),
    QStringLiteral("beginning"),
    QStringLiteral("rounding"),
    QStringLiteral("round"),
    QStringLiteral("excluding"),
    QStringLiteral("excl"),
    QStringLiteral("exclusive"),
    QStringLiteral("voucher"),
    QStringLiteral("deposit"),
    // What the services cost is the bill's amount, not what it asks to be paid.
    QStringLiteral("charges"),
    QStringLiteral("charge"),
    QStringLiteral("billed"),
};

const QStringList kTaxWords
    = {QStringLiteral("tax"), QStringLiteral("vat"), QStringLiteral("gst"), QStringLiteral("hst")};
// "Total incl. tax" is the total itself.
const QStringList kTaxIncluded
    = {QStringLiteral("incl"), QStringLiteral("including"), QStringLiteral("included"), QStringLiteral("inclusive"),
        QStringLiteral("inc"), QStringLiteral("with"), QStringLiteral("after"), QStringLiteral("plus")};

QString fold(const QString &text)
{
    return LabelText::fold(text);
}

bool containsWord(const QString &folded, const QString &word)
{
    return LabelText::hasWord(folded, word);
}

using Money = MoneyText::Figure;

QList<Money> amountsIn(const QString &line)
{
    return MoneyText::amountsIn(line);
}

bool containsAny(const QString &folded, const QStringList &words)
{
    return LabelText::hasAnyWord(folded, words);
}

// A line about the tax alone ("Sales tax", "Total tax"), not a total that includes it.
bool isAboutTaxOnly(const QString &folded)
{
    return containsAny(folded, kTaxWords) && !containsAny(folded, kTaxIncluded);
}

const Label *labelOf(const QString &foldedLabelText)
{
    if (foldedLabelText.isEmpty() || isAboutTaxOnly(foldedLabelText))
        return nullptr;
    if (containsAny(foldedLabelText, kDecoys))
        return nullptr;
    for (const Label &label : kLabels) {
        if (containsWord(foldedLabelText, QString::fromLatin1(label.folded)))
            return &label;
    }
    return nullptr;
}

bool isTaxLine(const QString &line)
{
    const QList<Money> amounts = amountsIn(line);
    if (amounts.isEmpty())
        return false;
    return isAboutTaxOnly(fold(line.left(amounts.first().start)));
}

struct Candidate {
    TotalSuggester::Suggestion suggestion;
    const Label *label = nullptr;
    qsizetype lineIndex = 0;
};

} // namespace

std::optional<TotalSuggester::Suggestion> TotalSuggester::suggest(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QList<Money> amounts = amountsIn(line);
        // The label is what stands before the first amount; a label alone on its line takes
        // the amount that stands alone on the next.
        const QString labelText = amounts.isEmpty() ? line : line.left(amounts.first().start);
        const Label *label = labelOf(fold(labelText));
        if (!label)
            continue;
        std::optional<Money> amount;
        QString shownLine = line;
        if (!amounts.isEmpty()) {
            // The last amount of a row is its total column.
            amount = amounts.last();
        } else {
            qsizetype next = i + 1;
            while (next < lines.size() && lines[next].trimmed().isEmpty())
                ++next;
            if (next < lines.size()) {
                const QString nextLine = lines[next].trimmed();
                const QList<Money> below = amountsIn(nextLine);
                if (below.size() == 1 && fold(nextLine.left(below.first().start)).isEmpty()) {
                    amount = below.first();
                    shownLine = line + QLatin1Char(' ') + nextLine;
                }
            }
        }
        if (!amount)
            continue;
        candidates.append({{amount->cents, QString::fromLatin1(label->shown), shownLine}, label, i});
    }

    // A summary of the taxes ("GST Summary", "Tax Code  Amt  Tax", "VAT analysis") sums up the
    // tax, not the purchase: its total rows are none of the document's.
    qsizetype taxSummary = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString folded = fold(lines[i]);
        if (amountsIn(lines[i]).isEmpty() && containsAny(folded, kTaxWords)
            && containsAny(folded, {QStringLiteral("summary"), QStringLiteral("code"), QStringLiteral("analysis")})) {
            taxSummary = i;
            break;
        }
    }
    candidates.removeIf([&](const Candidate &c) { return c.lineIndex > taxSummary && c.label->isTotal; });
    const auto laterTotal = [&](qsizetype line) {
        return std::any_of(candidates.cbegin(), candidates.cend(),
            [&](const Candidate &o) { return o.lineIndex > line && o.label->rank >= 2; });
    };
    const Candidate *best = nullptr;
    for (const Candidate &c : candidates) {
        if (c.label->isTotal) {
            // A total with a tax line right after it is the subtotal the tax is added to; a tax
            // line further down (a summary of the taxes in the total) makes it one only when
            // another total follows.
            bool taxFollows = false;
            qsizetype below = 0;
            for (qsizetype j = c.lineIndex + 1; j < lines.size(); ++j) {
                if (lines[j].trimmed().isEmpty())
                    continue;
                ++below;
                if (isTaxLine(lines[j])) {
                    taxFollows = below <= 2 || laterTotal(c.lineIndex);
                    break;
                }
            }
            if (taxFollows)
                continue;
        }
        if (!best || c.label->rank >= best->label->rank)
            best = &c;
    }
    if (!best)
        return std::nullopt;
    return best->suggestion;
}

namespace {

// The page's lines as text, each followed by the pairs of a label that stands alone in its
// column and the amount printed just below it ("Amount due" over "$96.00" in a box or a row of
// aging buckets), so that the label finds its amount as it does on one line.
QString textWithValuesBelow(const QList<VisualLine> &lines)
{
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const VisualLine &line = lines[i];
        out << line.text();
        qsizetype start = 0;
        for (qsizetype k = 1; k <= line.words.size(); ++k) {
            if (k < line.words.size() && !line.columnGapBefore(k))
                continue;
            QStringList cell;
            QRect box;
            for (qsizetype w = start; w < k; ++w) {
                cell << line.words[w].text;
                box = box.isNull() ? line.words[w].box : box.united(line.words[w].box);
            }
            start = k;
            const QString label = cell.join(QLatin1Char(' '));
            if (label.contains(QRegularExpression(QStringLiteral("\\d"))) || !labelOf(fold(label)))
                continue;
            const int reach = 3 * std::max(1, line.height);
            for (qsizetype j = i + 1; j < lines.size() && j <= i + 2; ++j) {
                if (lines[j].page != line.page || lines[j].box.top() - line.box.bottom() > reach)
                    break;
                const auto below = std::find_if(lines[j].words.cbegin(), lines[j].words.cend(), [&](const OcrWord &w) {
                    return w.box.left() <= box.right() + line.height && w.box.right() >= box.left() - line.height
                        && amountsIn(w.text).size() == 1;
                });
                if (below != lines[j].words.cend()) {
                    out << label + QLatin1Char(' ') + below->text;
                    break;
                }
            }
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

std::optional<TotalSuggester::Suggestion> TotalSuggester::suggest(const QString &text, const QList<PageWords> &pages)
{
    if (!LayoutReader::hasWords(pages))
        return suggest(text);
    std::optional<Suggestion> s = suggest(textWithValuesBelow(LayoutReader::lines(pages)));
    if (s)
        s->line = s->line.simplified(); // the column gaps were for reading, not for showing
    return s;
}

QString TotalSuggester::toJsonText(const std::optional<Suggestion> &suggestion)
{
    // The keys are always there, null when nothing was suggested.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["totalCents"] = suggestion ? nlohmann::ordered_json(suggestion->totalCents) : nullptr;
    json["label"] = suggestion ? nlohmann::ordered_json(suggestion->label.toStdString()) : nullptr;
    json["line"] = suggestion ? nlohmann::ordered_json(suggestion->line.toStdString()) : nullptr;
    return QString::fromStdString(json.dump());
}
