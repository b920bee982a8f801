/*
 * Reads an explanation of benefits in two passes over one text. First, labelled values (provider,
 * payer, service date, claim number and the four money totals) are matched anywhere in the text.
 * Then a service table is read from word-box columns through ServiceTableReader or, when that
 * finds nothing, from plain lines against a column header found by readTable. Missing totals are
 * filled from the table's total row or from the sum of lines that all carry the figure, and a
 * patient share may be derived from its parts. The outcome, fallback service date and payer
 * searches run last, because they rely on the lines already read.
 */
#include "services/parsing/eob_field_extractor.h"

#include "base/debug_log.h"
#include "services/parsing/layout_reader.h"
#include "services/parsing/printed_date.h"
#include "services/parsing/service_table_reader.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Shared by every pattern over printed labels, whose case varies.
constexpr auto kCi = QRegularExpression::CaseInsensitiveOption;

// Two decimals make a figure money: counts, codes, dates and ids never have them. OCR sometimes
// reads the dollar sign as an S.
const QString kMoney = QStringLiteral(R"((?:\$|\bS(?=\d))?[ \t]?((?:\d{1,3}(?:,\d{3})+|\d+)\.\d{2})(?!\d))");

// Compiled once. Capture 1 is the figure without sign or space, so "$1,250.00" gives "1,250.00".
// The lookahead stops "12.345" from reading as 12.34, even by backtracking.
const QRegularExpression &moneyPattern()
{
    static const QRegularExpression re(kMoney);
    return re;
}

// Either month/day/year with / or - and a two- or four-digit year (captures 1 to 3), or
// year-month-day (captures 4 to 6). The lookarounds stop it from matching inside a longer run of
// digits and separators.
const QRegularExpression &numericDatePattern()
{
    static const QRegularExpression re(QStringLiteral(
        R"((?<![\d/-])(?:(\d{1,2})[/-](\d{1,2})[/-](\d{4}|\d{2})|(\d{4})-(\d{1,2})-(\d{1,2}))(?![\d/-]))"));
    return re;
}

// A month name or its first letters with anything after them ("March", "Sept."), then the day and
// a four-digit year. Capture 1 holds only the listed prefix, 2 the day and 3 the year.
const QRegularExpression &namedDatePattern()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)[a-z]*\.?\s+(\d{1,2}),?\s+(\d{4})\b)"),
        kCi);
    return re;
}

// A text value ends where the next "Label:" of the same line starts.
QString cutAtNextLabel(const QString &value)
{
    // A label is a space, a letter, up to 25 letters, dots, # or spaces, then a colon. Three
    // spaces in a row also end the value, as a gap between printed columns: "Lakeside Clinic   Fax
    // 555" cuts to "Lakeside Clinic".
    static const QRegularExpression nextLabel(QStringLiteral(R"(\s+[A-Za-z][A-Za-z#. ]{1,25}:|   )"));
    const QRegularExpressionMatch m = nextLabel.match(value);
    QString cut = m.hasMatch() ? value.left(m.capturedStart()) : value;
    cut = cut.trimmed();
    while (!cut.isEmpty() && QStringLiteral(".,;:").contains(cut.back()))
        cut.chop(1);
    return cut.trimmed();
}

// A provider is named, not numbered: its NPI, tax or provider ID, and whatever follows them on
// the line, are not part of the name.
QString nameOnly(const QString &value)
{
    // Cuts at the first identifier word, a # after a space, or any digit, so "Lakeside Clinic NPI
    // 1234" and "Lakeside Clinic 1234" both become "Lakeside Clinic". The word must start the text
    // or follow a space or slash.
    static const QRegularExpression identifier(
        QStringLiteral(R"((?:^|\s|/)(?:NPI|TIN|Tax\s+ID|Provider\s+ID|ID|No\.?|#|Phone|Tel|Fax)\b|\s#|\d)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = identifier.match(value);
    QString cut = m.hasMatch() ? value.left(m.capturedStart()) : value;
    cut = cut.trimmed();
    while (!cut.isEmpty() && QStringLiteral(".,;:-/").contains(cut.back()))
        cut.chop(1);
    // A name starts with a letter; what stands before it is a speck or a rule.
    while (!cut.isEmpty() && !cut.front().isLetter())
        cut.remove(0, 1);
    return cut.trimmed();
}

// Returns the first match whose cut value has at least two characters and a letter, so later
// labels are tried only when earlier ones read empty or numeric. With isName, "Provider: 12345"
// cuts to nothing and the next provider label is tried.
std::optional<QString> labelledText(const QString &text, const QRegularExpression &label, bool isName = false)
{
    auto it = label.globalMatch(text);
    while (it.hasNext()) {
        QString value = cutAtNextLabel(it.next().captured(1));
        if (isName)
            value = nameOnly(value);
        if (value.size() >= 2 && value.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            return value;
    }
    return std::nullopt;
}

// Column kinds of a service table, in the order they are tried on a header (longer names first,
// so that "Plan Paid" is one column and not "Plan" and "Paid").
using Column = ServiceTableReader::Column;

// Each phrase group maps to one Column kind. Co-pay and co-insurance accept spaced and dashed
// spellings. Discount, savings and adjustment count as Other, which still keeps its place in the
// column order.
const QRegularExpression &columnPattern()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"((?<billed>amount\s+billed|billed\s+amount|billed|charges?|charged)|)"
            R"((?<allowed>allowed\s+amount|amount\s+allowed|allowed|allowable)|)"
            R"((?<paid>plan\s+paid|paid\s+by\s+plan|plan\s+pays|insurance\s+paid|plan\s+payment|paid)|)"
            R"((?<patient>patient\s+responsibility|your\s+responsibility|member\s+responsibility|)"
            R"(patient\s+owes|your\s+share|you\s+owe|responsibility|owe)|)"
            R"((?<deductible>deductible)|(?<copay>co-?pay(?:ment)?)|(?<coinsurance>co-?\s?insurance)|(?<notcovered>not\s+covered)|)"
            R"((?<other>discount|savings|adjustment))"),
        kCi);
    return re;
}

// One Column for each phrase, left to right, so positions in the list line up with a row's figures
// read left to right. For example, "Billed Allowed Plan Paid You Owe" gives Billed, Allowed, Paid,
// Patient.
QList<Column> headerColumns(const QString &line)
{
    QList<Column> columns;
    auto it = columnPattern().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(u"billed") >= 0)
            columns << Column::Billed;
        else if (m.capturedStart(u"allowed") >= 0)
            columns << Column::Allowed;
        else if (m.capturedStart(u"paid") >= 0)
            columns << Column::Paid;
        else if (m.capturedStart(u"patient") >= 0)
            columns << Column::Patient;
        else if (m.capturedStart(u"deductible") >= 0)
            columns << Column::Deductible;
        else if (m.capturedStart(u"copay") >= 0)
            columns << Column::Copay;
        else if (m.capturedStart(u"coinsurance") >= 0)
            columns << Column::Coinsurance;
        else if (m.capturedStart(u"notcovered") >= 0)
            columns << Column::NotCovered;
        else
            columns << Column::Other;
    }
    return columns;
}

// A line with fewer than three columns, or with only billed and share parts, is no header. "Billed
// Deductible Copay" names three columns but none of allowed, paid or the patient's share.
bool isHeader(const QList<Column> &columns)
{
    if (columns.size() < 3)
        return false;
    return columns.contains(Column::Allowed) || columns.contains(Column::Paid) || columns.contains(Column::Patient);
}

// One amount on a line and its character span. The start of the first amount marks where a row's
// leading text ends.
struct Money {
    qint64 cents;
    qsizetype start;
    qsizetype end;
};

// Only figures that centsOf accepts are kept, so over-large misreads drop out, and the rest keep
// their left-to-right order.
QList<Money> moneyIn(const QString &line)
{
    QList<Money> found;
    auto it = moneyPattern().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (const auto c = EobFieldExtractor::centsOf(m.captured(1)))
            found << Money {*c, m.capturedStart(), m.capturedEnd()};
    }
    return found;
}

// The start of that day in local time, the form ParsedFields takes for the detected date.
QDateTime localMidnight(const QDate &d)
{
    return QDateTime(d, QTime(0, 0), Qt::LocalTime);
}

// Judged by the first code only. A capital letter and four digits is HCPCS, five digits is CPT and
// anything else is OTHER: "J1100" gives HCPCS and "99213" gives CPT.
QString codeTypeOf(const QString &firstCode)
{
    static const QRegularExpression hcpcs(QStringLiteral("^[A-Z]\\d{4}$"));
    static const QRegularExpression cpt(QStringLiteral("^\\d{5}$"));
    if (hcpcs.match(firstCode).hasMatch())
        return QStringLiteral("HCPCS");
    if (cpt.match(firstCode).hasMatch())
        return QStringLiteral("CPT");
    return QStringLiteral("OTHER");
}

// Adds two rows figure by figure (a figure either lacks stays as the other has it).
EobLine sumOf(const EobLine &a, const EobLine &b)
{
    // Only figures that b has change the result: a figure only a has stays, and one only b has is
    // taken as it is. Date, code and the other fields come from a.
    EobLine out = a;
    const auto add = [&](std::optional<qint64> EobLine::*m) {
        if (b.*m)
            out.*m = (a.*m).value_or(0) + *(b.*m);
    };
    for (auto m :
        {&EobLine::billedCents, &EobLine::allowedCents, &EobLine::paidCents, &EobLine::patientResponsibilityCents,
            &EobLine::deductibleCents, &EobLine::copayCents, &EobLine::coinsuranceCents, &EobLine::notCoveredCents})
        add(m);
    return out;
}

// A line that prints the parts of the patient's share but not the share: the parts added up,
// marked as derived. True when it derived one.
bool deriveShare(EobLine &line)
{
    // A printed share is never replaced. Missing parts count as zero, so a deductible of 20.00 and
    // a copay of 15.00 give a share of 3500 cents.
    if (line.patientResponsibilityCents)
        return false;
    if (!line.deductibleCents && !line.copayCents && !line.coinsuranceCents && !line.notCoveredCents)
        return false;
    line.patientResponsibilityCents = line.deductibleCents.value_or(0) + line.copayCents.value_or(0)
        + line.coinsuranceCents.value_or(0) + line.notCoveredCents.value_or(0);
    line.patientResponsibilityDerived = true;
    return true;
}

// The claim's status, remark and appeal deadline, where the document prints them.
void readOutcome(const QString &text, EobFields &f)
{
    // Takes the first status word after "status" or "claim status" anywhere in the text,
    // lower-cased with its spaces squeezed, so "Partially  Paid" becomes "partially paid".
    static const QRegularExpression status(
        QStringLiteral(
            R"(\b(?:claim\s+)?status\s*:?[ \t]*(denied|paid|pending|approved|processed|rejected|partially\s+paid|in\s+process)\b)"),
        kCi);
    if (const QRegularExpressionMatch m = status.match(text); m.hasMatch())
        f.claimStatus = m.captured(1).simplified().toLower();
    // The first line remark becomes the claim's remark when the claim has none yet. Under a denied
    // claim, lines whose paid figure is exactly zero are marked denied, and lines with no paid
    // figure are left alone.
    for (EobLine &l : f.lines) {
        if (!f.remark && l.remark)
            f.remark = l.remark;
        if (f.claimStatus == QLatin1String("denied") && l.paidCents == 0)
            l.status = QStringLiteral("denied");
    }
    // Used only when no line had a remark. Only a remark printed as a code is taken: one to three
    // letters, an optional dash, then up to four digits.
    static const QRegularExpression remark(
        QStringLiteral(R"(\bremarks?(?:\s+codes?)?\s*:\s*([A-Z]{1,3}-?\d{1,4})\b)"), kCi);
    if (!f.remark) {
        if (const QRegularExpressionMatch m = remark.match(text); m.hasMatch())
            f.remark = m.captured(1);
    }
    // Allows up to 100 characters after "appeal" on the same line, a word such as "by" or
    // "before", then up to 30 characters that are searched for a date. Each appeal mention is
    // tried until one yields a date, first through PrintedDate and then through firstDate.
    static const QRegularExpression appeal(
        QStringLiteral(R"(\bappeal[^\n]{0,100}?\b(?:by|before|no\s+later\s+than|until|deadline:?)\s+([^\n]{0,30}))"),
        kCi);
    auto it = appeal.globalMatch(text);
    while (!f.appealDeadline && it.hasNext()) {
        const QString tail = it.next().captured(1);
        f.appealDeadline = PrintedDate::firstIn(tail);
        if (!f.appealDeadline)
            f.appealDeadline = EobFieldExtractor::firstDate(tail);
    }
}

} // namespace

// Drops one leading dollar sign and every comma, then requires exactly two digits after a point
// that is not first. So "$1,250.00" gives 125000, while ".50" and "12.5" give none.
std::optional<qint64> EobFieldExtractor::centsOf(const QString &money)
{
    QString t = money.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1).trimmed();
    t.remove(QLatin1Char(','));
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 1 || t.size() - point != 3)
        return std::nullopt;
    bool okWhole = false, okFraction = false;
    const qint64 whole = t.left(point).toLongLong(&okWhole);
    const int fraction = t.mid(point + 1).toInt(&okFraction);
    // Beyond a billion dollars it is a misread, not an amount.
    if (!okWhole || !okFraction || whole > 1000000000)
        return std::nullopt;
    // Whole and fraction combine as whole times 100 plus fraction: 1250 and 0 give 125000. The
    // billion cap keeps the product far inside qint64.
    return whole * 100 + fraction;
}

std::optional<QDate> EobFieldExtractor::firstDate(const QString &text)
{
    const QRegularExpressionMatch numeric = numericDatePattern().match(text);
    const QRegularExpressionMatch named = namedDatePattern().match(text);
    // When both forms occur, the one that starts earlier wins, so "01/02/2024, March 5, 2024"
    // reads the numeric date.
    const bool useNamed = named.hasMatch() && (!numeric.hasMatch() || named.capturedStart() < numeric.capturedStart());
    QDate date;
    if (useNamed) {
        static const QStringList months
            = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
                QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
                QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
        // The first three letters pick the month, so "Sept" maps to September. Only listed names
        // can match, so indexOf always finds one.
        const int month = int(months.indexOf(named.captured(1).left(3).toLower())) + 1;
        date = QDate(named.captured(3).toInt(), month, named.captured(2).toInt());
    } else if (numeric.hasMatch()) {
        // The ISO form is used when capture 4 is set; otherwise the month comes before the day.
        if (!numeric.captured(4).isEmpty()) {
            date = QDate(numeric.captured(4).toInt(), numeric.captured(5).toInt(), numeric.captured(6).toInt());
        } else {
            int year = numeric.captured(3).toInt();
            // A two-digit year is read in the 2000s, so "03/05/24" gives 5 March 2024.
            if (numeric.captured(3).size() == 2)
                year += 2000;
            date = QDate(year, numeric.captured(1).toInt(), numeric.captured(2).toInt());
        }
    }
    // An impossible date such as 02/30/2024 gives none, without trying a later match in the text.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Builds the pattern on each call from the alternation passed in: an optional "total", one label,
// an optional short note in brackets, separators, then a money figure. Only the first match
// counts: "Total Plan Paid (net): $80.00" gives 8000.
std::optional<qint64> EobFieldExtractor::labelledAmount(const QString &text, const QString &labels)
{
    // The figure must follow its label on the same line: a column header names the label too,
    // but its figures stand on the rows below.
    const QRegularExpression re(QStringLiteral(R"(\b(?:total\s+)?(?:)") + labels
            + QStringLiteral(R"()\b[ \t]*(?:\([^)\n]{0,20}\))?[ \t:.#-]*)") + kMoney,
        kCi);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return centsOf(m.captured(1));
}

// One pass over the lines: first a search for a header, then rows with figures. It stops at a
// totals row, or at the first non-blank line without figures once rows have begun. Blank or
// figure-less lines before the first row are skipped.
EobFieldExtractor::Table EobFieldExtractor::readTable(const QStringList &lines)
{
    Table table;
    QList<Column> columns;
    bool inRows = false;
    // Service codes as whole words: a capital letter and four digits, or five digits.
    static const QRegularExpression code(QStringLiteral(R"(\b([A-Z]\d{4}|\d{5})\b)"));
    static const QRegularExpression totalRow(QStringLiteral(R"(^\s*(?:claim\s+)?totals?\b)"), kCi);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (columns.isEmpty()) {
            const QList<Column> found = headerColumns(line);
            // A line that names columns but also carries figures is passed over, so a summary such
            // as "Allowed 50.00 Paid 40.00 You owe 10.00" is not taken as the header.
            if (isHeader(found) && moneyIn(line).isEmpty())
                columns = found;
            continue;
        }
        const QList<Money> money = moneyIn(line);
        if (money.isEmpty()) {
            if (inRows && !line.isEmpty())
                break; // the table has ended
            continue;
        }
        inRows = true;
        EobLine row;
        // Figures fill the columns from the right when a row has fewer of them than the header:
        // the patient's share is always printed, leading columns may be blank.
        const qsizetype count = std::min(money.size(), columns.size());
        // With header Billed, Allowed, Paid, Patient and a row "120.00 15.00", count is 2, so
        // 120.00 goes to Paid and 15.00 to Patient. A row with more figures than columns loses its
        // leftmost extra figures.
        for (qsizetype i = 0; i < count; ++i)
            ServiceTableReader::assign(row, columns[columns.size() - count + i], money[money.size() - count + i].cents);
        // The total row is recognised after its figures are assigned, so the totals carry them,
        // and the table ends there.
        if (totalRow.match(line).hasMatch()) {
            table.totals = row;
            break;
        }
        // Date, code and description come only from the text before the first figure. Each part
        // found is removed, so what is left is the description.
        QString lead = line.left(money.first().start);
        row.date = firstDate(lead);
        if (row.date) {
            const QRegularExpressionMatch d = numericDatePattern().match(lead);
            const QRegularExpressionMatch n = namedDatePattern().match(lead);
            const QRegularExpressionMatch &used = d.hasMatch() ? d : n;
            if (used.hasMatch())
                lead.remove(used.capturedStart(), used.capturedLength());
        }
        const QRegularExpressionMatch c = code.match(lead);
        if (c.hasMatch()) {
            row.code = c.captured(1);
            lead.remove(c.capturedStart(), c.capturedLength());
        }
        const QString description = lead.simplified();
        // Kept only when at least two letters in a row remain, so leftover digits or marks leave
        // the description unset.
        if (description.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
            row.description = description;
        table.lines << row;
    }
    return table;
}

// The word-box overload with no pages, which reads the text as it comes.
EobFields EobFieldExtractor::extract(const QString &text) const
{
    return extract(text, {});
}

EobFields EobFieldExtractor::extract(const QString &ocrText, const QList<PageWords> &pages) const
{
    // With the word boxes, the text is rebuilt line by line as the page shows it, and the tables
    // are read by column; without them, the recogniser's text is read as it comes.
    const bool layout = LayoutReader::hasWords(pages);
    const QList<VisualLine> visual = layout ? LayoutReader::lines(pages) : QList<VisualLine>();
    const QString text = layout ? LayoutReader::text(visual) : ocrText;
    EobFields f;
    // Each label needs a colon, and its value is the rest of the line. Payee and pay-to also count
    // as the provider.
    static const QRegularExpression providerLabel(
        QStringLiteral(R"(\b(?:rendering\s+provider|treating\s+provider|provider\s+name|service\s+provider|)"
                       R"(provider|facility|billed\s+by|payee|pay\s+to)[ \t]*:[ \t]*([^\n]+))"),
        kCi);
    static const QRegularExpression payerLabel(
        QStringLiteral(
            R"(\b(?:payer|insurer|insurance\s+company|insurance\s+carrier|health\s+plan|plan\s+name)[ \t]*:[ \t]*([^\n]+))"),
        kCi);
    static const QRegularExpression serviceDateLabel(
        QStringLiteral(R"(\b(?:dates?\s+of\s+service|service\s+dates?|DOS)\b[ \t:]*([^\n]+))"), kCi);
    // The claim number needs at least three letters, digits or dashes and must start with a letter
    // or digit. The pattern ignores case, so lower-case letters pass.
    static const QRegularExpression claimLabel(
        QStringLiteral(R"(\bclaim\s*(?:number\b|no\b\.?|#|id\b)[ \t]*[:#.]?[ \t]*([A-Z0-9][A-Z0-9-]{2,}))"), kCi);

    f.provider = labelledText(text, providerLabel, true);
    f.payer = labelledText(text, payerLabel);
    // Each service-date label is tried in turn until the rest of its line holds a readable date.
    auto dates = serviceDateLabel.globalMatch(text);
    while (!f.serviceDate && dates.hasNext())
        f.serviceDate = firstDate(dates.next().captured(1));
    if (const QRegularExpressionMatch m = claimLabel.match(text); m.hasMatch())
        f.claimNumber = m.captured(1);

    // Each total takes the first matching label followed on its own line by a figure. "Amount
    // paid" and "we paid" count as what the plan paid.
    f.amountBilledCents = labelledAmount(text,
        QStringLiteral(
            R"(amount\s+billed|billed\s+amount|billed\s+charges?|amount\s+charged|provider\s+charges?|charges|billed)"));
    f.allowedCents
        = labelledAmount(text, QStringLiteral(R"(allowed\s+amount|amount\s+allowed|plan\s+allowed|allowed)"));
    f.planPaidCents = labelledAmount(text,
        QStringLiteral(R"(plan\s+paid|paid\s+by\s+(?:your\s+)?(?:plan|insurance|insurer)|plan\s+pays|plan\s+payment|)"
                       R"(insurance\s+paid|amount\s+paid|we\s+paid|benefit\s+paid)"));
    f.patientResponsibilityCents = labelledAmount(text,
        QStringLiteral(R"(patient\s+responsibility|your\s+responsibility|member\s+responsibility|patient\s+owes|)"
                       R"(amount\s+you\s+owe|what\s+you\s+owe|you\s+may\s+owe|you\s+owe|your\s+share)"));

    // The plain lines serve the fallback table, the labelled service date and the payer search.
    const QStringList lines = text.split(QLatin1Char('\n'));
    Table table;
    if (layout) {
        // Several tables (one per claim, or a table going on over pages): the lines of all, and
        // the totals the tables print added up.
        for (const ServiceTableReader::Table &t : ServiceTableReader::read(visual)) {
            table.lines += t.lines;
            if (t.totals)
                table.totals = table.totals ? sumOf(*table.totals, *t.totals) : *t.totals;
        }
    }
    // Headings printed as running text, not set apart in columns, name no column: such a table
    // is read from its lines as they come, as without word boxes.
    if (table.lines.isEmpty() && !table.totals)
        table = readTable(lines);
    // Each line derives its share from its parts first, so the completeness test and the sums
    // below count derived shares too.
    for (EobLine &l : table.lines)
        deriveShare(l);
    f.lines = table.lines;
    // The lines add up to the claim's figure only when every line has it: a sum with a line
    // missing would be a figure the document does not print.
    const auto completeTotal = [&](std::optional<qint64> EobLine::*member) -> std::optional<qint64> {
        // Lines billed 100.00 and 50.00 give 15000; if either lacked a billed figure, the result
        // would be none.
        const bool complete
            = std::all_of(f.lines.cbegin(), f.lines.cend(), [&](const EobLine &l) { return (l.*member).has_value(); });
        return complete ? f.linesTotal(member) : std::nullopt;
    };
    // A labelled figure always wins. Only an unset field is filled: from the total row when that
    // row has the figure, else from the complete sum of the lines.
    const auto fill = [&](std::optional<qint64> &field, std::optional<qint64> EobLine::*member) {
        if (field)
            return;
        if (table.totals && (*table.totals).*member)
            field = (*table.totals).*member;
        else
            field = completeTotal(member);
    };
    fill(f.amountBilledCents, &EobLine::billedCents);
    fill(f.allowedCents, &EobLine::allowedCents);
    fill(f.planPaidCents, &EobLine::paidCents);
    if (!f.patientResponsibilityCents) {
        // The printed share, else the total row's parts, else the lines' shares added up.
        if (table.totals && table.totals->patientResponsibilityCents) {
            f.patientResponsibilityCents = table.totals->patientResponsibilityCents;
        } else if (table.totals && deriveShare(*table.totals)) {
            f.patientResponsibilityCents = table.totals->patientResponsibilityCents;
            f.patientResponsibilityDerived = true;
        } else {
            // The result is marked derived when any line's share was derived.
            f.patientResponsibilityCents = completeTotal(&EobLine::patientResponsibilityCents);
            f.patientResponsibilityDerived = std::any_of(
                f.lines.cbegin(), f.lines.cend(), [](const EobLine &l) { return l.patientResponsibilityDerived; });
        }
    }
    // Runs after the lines are final, since each line's remark and paid figure feed the claim's
    // remark and the denied line status.
    readOutcome(text, f);
    // The service date falls back, in order, to PrintedDate's labelled date among the lines and
    // then to the first table line with a date.
    if (!f.serviceDate)
        f.serviceDate = PrintedDate::labelledServiceDate(lines);

    if (!f.serviceDate) {
        for (const EobLine &l : f.lines) {
            if (l.date) {
                f.serviceDate = l.date;
                break;
            }
        }
    }
    if (!f.payer) {
        // Insurers print their name at the top.
        static const QRegularExpression insurerWords(
            QStringLiteral(R"(\b(?:health|insurance|plan|mutual|assurance|benefits?|care|life|medicare|medicaid)\b)"),
            kCi);
        // Looks only at the first three non-blank lines. A line qualifies when it holds an insurer
        // word, has no "explanation" and no colon, and is at most 60 characters long. So
        // "Explanation of Benefits" and "Member: ..." lines are passed over.
        int looked = 0;
        for (const QString &raw : lines) {
            const QString line = raw.simplified();
            if (line.isEmpty())
                continue;
            if (++looked > 3)
                break;
            if (insurerWords.match(line).hasMatch()
                && !line.contains(QStringLiteral("explanation"), Qt::CaseInsensitive)
                && !line.contains(QLatin1Char(':')) && line.size() <= 60) {
                f.payer = line;
                break;
            }
        }
    }

    // A mismatch between the billed sum of the lines and the billed total is only logged.
    const std::optional<qint64> linesBilled = f.linesTotal(&EobLine::billedCents);
    if (linesBilled && f.amountBilledCents && *linesBilled != *f.amountBilledCents)
        DebugLog::write(
            QStringLiteral("⚠️ EOB service lines add up to %1 cents, its total says %2 cents; kept as printed")
                .arg(*linesBilled)
                .arg(*f.amountBilledCents));
    return f;
}

// Billed becomes the amount and the service date becomes local midnight. Distinct codes are joined
// by ", " in first-seen order, typed by the first code, and the first description of at most 50
// characters is kept. Payer, allowed, paid, share and claim number are not carried over.
ParsedFields EobFieldExtractor::parsedFieldsOf(const EobFields &eob)
{
    ParsedFields::Fields p;
    p.provider = eob.provider;
    p.amountCents = eob.amountBilledCents;
    if (eob.serviceDate)
        p.detectedDate = localMidnight(*eob.serviceDate);
    QStringList codes;
    for (const EobLine &l : eob.lines) {
        if (l.code && !codes.contains(*l.code))
            codes << *l.code;
        if (!p.description && l.description && l.description->size() <= 50)
            p.description = l.description;
    }
    if (!codes.isEmpty()) {
        p.codes = codes.join(QStringLiteral(", "));
        p.codeType = codeTypeOf(codes.first());
    }
    return ParsedFields(std::move(p));
}
