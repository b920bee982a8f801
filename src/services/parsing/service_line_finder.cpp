/*
 * Picks out the lines of a document that stand for one service, recording each line's index,
 * earliest service date and first money amount. find keeps a line only when it has a digit, at
 * least one amount, no summary word, and either a date of service or a procedure-like code.
 * isOtherDate judges each date by the words between it and the previous date on its line via
 * saidBy, and, for a date with nothing before it on its line, by the heading over it on the
 * nearest non-blank line above. Nothing is kept between calls.
 */
#include "services/parsing/service_line_finder.h"

#include "services/parsing/label_text.h"
#include "services/parsing/money_text.h"
#include "services/parsing/non_code_numbers.h"
#include "services/parsing/printed_date.h"
#include "services/parsing/text_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Words that name a date as something other than the day of the service.
const QStringList kOtherDateWords = {QStringLiteral("statement"), QStringLiteral("stmt"), QStringLiteral("print"),
    QStringLiteral("printed"), QStringLiteral("process"), QStringLiteral("processed"), QStringLiteral("due"),
    QStringLiteral("pay by"), QStringLiteral("issued"), QStringLiteral("issue"), QStringLiteral("billing date"),
    QStringLiteral("bill date"), QStringLiteral("mailed"), QStringLiteral("mail"), QStringLiteral("birth"),
    QStringLiteral("dob"), QStringLiteral("received"), QStringLiteral("posted"), QStringLiteral("deadline"),
    QStringLiteral("appeal"), QStringLiteral("as of"), QStringLiteral("closing"), QStringLiteral("run date"),
    QStringLiteral("report date"), QStringLiteral("previous"), QStringLiteral("prior"), QStringLiteral("payment"),
    QStringLiteral("paid"), QStringLiteral("expires"), QStringLiteral("expiry")};
// Words that name the service's own date, which win when they stand nearer the date.
const QStringList kServiceDateWords = {QStringLiteral("service"), QStringLiteral("services"), QStringLiteral("svc"),
    QStringLiteral("dos"), QStringLiteral("visit"), QStringLiteral("from"), QStringLiteral("thru"),
    QStringLiteral("through"), QStringLiteral("admitted"), QStringLiteral("admission")};
// A line with one of these words sums up, pays or carries over: it is no service.
const QStringList kNotServiceWords = {QStringLiteral("total"), QStringLiteral("subtotal"), QStringLiteral("balance"),
    QStringLiteral("payment"), QStringLiteral("payments"), QStringLiteral("paid"), QStringLiteral("adjustment"),
    QStringLiteral("adjustments"), QStringLiteral("adj"), QStringLiteral("previous"), QStringLiteral("prior"),
    QStringLiteral("due"), QStringLiteral("statement"), QStringLiteral("tax"), QStringLiteral("discount"),
    QStringLiteral("credit"), QStringLiteral("refund"), QStringLiteral("change"), QStringLiteral("cash"),
    QStringLiteral("tendered"), QStringLiteral("rounding"), QStringLiteral("owe"), QStringLiteral("pay")};

// A decision from the words just before a date: other, service, or nothing said.
enum class Said { nothing, other, service };

// Looks at the last 32 characters before the date, folded by LabelText; for each list it finds the
// latest position of any of its words, and the list whose word stands nearer the date decides.
// Before "Statement ... Service", "service" stands later, so the date counts as a service date.
Said saidBy(const QString &before)
{
    const QString folded = LabelText::fold(before.right(32));
    if (folded.isEmpty())
        return Said::nothing;
    // The word nearest the date decides.
    qsizetype otherAt = -1, serviceAt = -1;
    for (const QString &w : kOtherDateWords)
        if (LabelText::hasWord(folded, w))
            otherAt = std::max(otherAt, folded.lastIndexOf(w));
    for (const QString &w : kServiceDateWords)
        if (LabelText::hasWord(folded, w))
            serviceAt = std::max(serviceAt, folded.lastIndexOf(w));
    if (otherAt < 0 && serviceAt < 0)
        return Said::nothing;
    return otherAt > serviceAt ? Said::other : Said::service;
}

// Splits a trimmed line into cells at runs of two or more whitespace characters.
QStringList cellsOf(const QString &line)
{
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    return line.trimmed().split(gap, Qt::SkipEmptyParts);
}

bool hasDigit(const QString &s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isDigit(); });
}

// A procedure-like code is five characters between word boundaries: a digit 1-9 or an upper-case
// letter, then four digits, such as "99213" or "A1234" but not "01234". Candidates overlapping a
// number NonCodeNumbers reports are ignored; that list is computed once, at the first candidate.
bool hasCode(const QString &line)
{
    const TextRules::Scan s(line);
    QList<TextRules::Span> ids;
    bool idsRead = false;
    for (qsizetype i = 0; i < s.n; ++i) {
        const char16_t c = s.at(i);
        if (!s.boundary(i) || !((c >= u'1' && c <= u'9') || TextRules::isUpper(c)) || s.digitRun(i + 1, 4) != 4
            || !s.boundary(i + 5))
            continue;
        if (!idsRead) {
            ids = NonCodeNumbers::in(line);
            idsRead = true;
        }
        if (!NonCodeNumbers::overlaps(ids, i, i + 5))
            return true;
    }
    return false;
}

} // namespace

bool ServiceLineFinder::isOtherDate(const QStringList &lines, qsizetype index, qsizetype start)
{
    const QString &line = lines[index];
    const QList<PrintedDate::Occurrence> dates = PrintedDate::allIn(line);
    // from becomes the end of the last date before this one, so only the words between the two
    // dates speak for it.
    qsizetype from = 0;
    for (const PrintedDate::Occurrence &d : dates) {
        if (d.start >= start)
            break;
        from = d.end;
    }
    const Said said = saidBy(line.mid(from, start - from));
    if (said != Said::nothing)
        return said == Said::other;
    // With no decision from words but other text before the date on its line, the date counts as a
    // service date; only a date opening its line looks to the heading above.
    if (!LabelText::fold(line.left(start)).isEmpty())
        return false;
    // A row of values under a row of headings: the heading over the date names it.
    qsizetype above = index - 1;
    while (above >= 0 && lines[above].trimmed().isEmpty())
        --above;
    // The nearest non-blank line above must hold no digit to be read as headings; otherwise, or at
    // the top, the date counts as a service date.
    if (above < 0 || hasDigit(lines[above]))
        return false;
    const QStringList headings = cellsOf(lines[above]);
    const QStringList values = cellsOf(line);
    QString heading;
    // With equal cell counts above one, the date's cell is the first whose end passes start, or
    // the last cell, and its heading is judged. Under headings "Statement Date" and "Amount", a
    // date in the first cell is another date.
    if (headings.size() == values.size() && headings.size() > 1) {
        qsizetype cell = 0, end = 0;
        for (; cell < values.size() - 1; ++cell) {
            end = line.indexOf(values[cell], end) + values[cell].size();
            if (end > start)
                break;
        }
        heading = headings[cell];
    } else {
        // Otherwise the first three words of the folded line above act as the heading.
        heading = LabelText::fold(lines[above]).section(QLatin1Char(' '), 0, 2);
    }
    return saidBy(heading) == Said::other;
}

QList<ServiceLineFinder::ServiceLine> ServiceLineFinder::find(const QStringList &lines)
{
    QList<ServiceLine> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (!hasDigit(line))
            continue;
        const QList<MoneyText::Figure> money = MoneyText::amountsIn(line);
        if (money.isEmpty())
            continue;
        // A summary word anywhere on the line excludes it, even beside a date of service.
        if (LabelText::hasAnyWord(LabelText::fold(line), kNotServiceWords))
            continue;
        std::optional<QDate> date;
        for (const PrintedDate::Occurrence &d : PrintedDate::allIn(line)) {
            if (isOtherDate(lines, i, d.start))
                continue;
            // Of the line's dates that are not other dates, the earliest is kept.
            if (!date || d.date < *date)
                date = d.date;
        }
        // A line without a service date still counts when it holds a code; its date stays empty.
        if (!date && !hasCode(line))
            continue;
        // The line's first amount is taken as the charge.
        out.append({i, date, money.first().cents});
    }
    return out;
}
