/*
 * Judges a page's recognised words by simple measures: how many word boxes are taller than wide,
 * the median of each box's shorter side, which lines hold amounts, and the confidence added up.
 * Words are grouped into lines as runs of consecutive words with the same (block, paragraph, line)
 * triple, so the checks need each line's words to come one after another.
 */
#include "services/ocr/page_reading_checks.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace {

using LineKey = std::tuple<int, int, int>;

// All three numbers must agree for two words to share a line; tableRows and columnsReadApart
// compare these triples.
LineKey lineOf(const OcrWord &w)
{
    return {w.block, w.paragraph, w.line};
}

} // namespace

bool PageReadingChecks::looksSideways(const PageWords &page)
{
    int upright = 0;
    int onEnd = 0;
    for (const OcrWord &w : page.words) {
        // Words under three characters are skipped, since a single letter's or digit's box says
        // little about which way the line runs.
        if (w.text.size() < 3)
            continue;
        // A box counts as on end when its height is more than 1.5 times its width: 20 wide by 31
        // high is on end, 20 by 30 is not.
        if (w.box.height() > 1.5 * w.box.width())
            ++onEnd;
        else
            ++upright;
    }
    // Needs at least three words on end and more than twice as many as upright ones: 3 on end with
    // 1 upright is sideways, 4 on end with 2 upright is not.
    return onEnd >= 3 && onEnd > 2 * upright;
}

int PageReadingChecks::medianWordHeight(const PageWords &page)
{
    QList<int> heights;
    for (const OcrWord &w : page.words)
        heights.append(std::min(w.box.height(), w.box.width()));
    if (heights.isEmpty())
        return 0;
    // nth_element puts at size/2 the value a full sort would; with an even count that is the upper
    // middle value, so heights 10, 12, 14, 20 give 14.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

bool PageReadingChecks::isAmount(const QString &word)
{
    static const QRegularExpression amount(
        QStringLiteral(R"(^[(\-]?\$?\d{1,3}(,\d{3})*\.\d{2}\)?$|^[(\-]?\$?\d+\.\d{2}\)?$)"));
    return amount.match(word).hasMatch();
}

int PageReadingChecks::tableRows(const PageWords &page)
{
    int rows = 0;
    // The outer loop does not advance i itself; the inner loop consumes one line's run of words
    // and leaves i on the next line's first word.
    for (qsizetype i = 0; i < page.words.size();) {
        const LineKey line = lineOf(page.words[i]);
        int amounts = 0;
        int words = 0;
        for (; i < page.words.size() && lineOf(page.words[i]) == line; ++i) {
            ++words;
            if (isAmount(page.words[i].text))
                ++amounts;
        }
        // A line of a single word is not a row, even when that word is an amount.
        if (amounts > 0 && words > 1)
            ++rows;
    }
    return rows;
}

bool PageReadingChecks::columnsReadApart(const PageWords &page)
{
    // A label of a sum that ends its line with no figure anywhere on the line.
    static const QRegularExpression sumLabel(
        QStringLiteral(R"(^(sub)?total:?$|^balance:?$|^(amount)?due:?$)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digit(QStringLiteral(R"(\d)"));
    int amountOnlyLines = 0;
    int bareSumLabels = 0;
    for (qsizetype i = 0; i < page.words.size();) {
        const LineKey line = lineOf(page.words[i]);
        bool onlyAmounts = true;
        bool anyDigit = false;
        QString last;
        for (; i < page.words.size() && lineOf(page.words[i]) == line; ++i) {
            onlyAmounts = onlyAmounts && isAmount(page.words[i].text);
            anyDigit = anyDigit || page.words[i].text.contains(digit);
            last = page.words[i].text;
        }
        if (onlyAmounts)
            ++amountOnlyLines;
        else if (!anyDigit && sumLabel.match(last).hasMatch())
            ++bareSumLabels;
    }
    // Either sign alone must appear twice; one bare amount line or one bare label is not enough.
    return amountOnlyLines >= 2 || bareSumLabels >= 2;
}

double PageReadingChecks::score(const PageWords &page)
{
    double sum = 0;
    for (const OcrWord &w : page.words)
        sum += w.confidence < 0 ? 100 : w.confidence;
    return sum;
}
