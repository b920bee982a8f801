#include "services/parsing/service_table_reader.h"

#include "services/parsing/printed_date.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Column = ServiceTableReader::Column;

QString lettersOf(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetter())
            out += c.toLower();
    return out;
}

const QHash<QString, Column> &headings()
{
    static const QHash<QString, Column> map = [] {
        QHash<QString, Column> m;
        const auto add = [&m](Column c, std::initializer_list<const char *> names) {
            for (const char *n : names)
                m.insert(QString::fromLatin1(n), c);
        };
        add(Column::Date,
            {"date", "dates", "dateofservice", "datesofservice", "datesofservices", "servicedate", "servicedates",
                "svcdate", "svcdates", "dos", "dateofsvc", "fromdate", "servicefrom"});
        add(Column::Code,
            {"code", "codes", "servicecode", "proc", "procedure", "procedurecode", "proccode", "cpt", "cptcode",
                "hcpcs", "cpthcpcs", "procedures", "procedurescpthcpcs"});
        add(Column::Description,
            {"description", "service", "services", "servicedescription", "desc", "servicesprovided", "typeofservice"});
        add(Column::Billed,
            {"billed", "amountbilled", "billedamount", "billedamt", "charges", "charge", "totalcharges",
                "amountcharged", "charged", "providercharges", "billedcharges", "providerbilled"});
        add(Column::Allowed,
            {"allowed", "allowedamount", "allowedamt", "amountallowed", "approved", "approvedamount", "maxamount",
                "maximumamount", "allowable", "planallowed", "allowableamount"});
        add(Column::Paid,
            {"paid", "planpaid", "planpays", "paidbyplan", "payment", "paidamt", "paidamount", "planpayment",
                "insurancepaid", "benefitpaid", "amountpaid", "inspaid", "wepaid", "planpaidamount", "paidbyinsurance",
                "planshare"});
        add(Column::Deductible, {"deductible", "appliedtodeductible", "deductibleamount"});
        add(Column::Copay, {"copay", "copayment", "copayamount"});
        add(Column::Coinsurance, {"coinsurance", "coins", "coinsuranceamount"});
        add(Column::NotCovered, {"notcovered", "noncovered", "amountnotcovered", "notcoveredamount"});
        add(Column::Patient,
            {"youowe", "patientresponsibility", "patientresp", "ptresp", "yourshare", "amountyoupay", "amountyouowe",
                "youpay", "memberresponsibility", "yourresponsibility", "patientowes", "whatyouowe", "patientshare",
                "youmayowe", "memberowes", "patientbalance"});
        add(Column::Remark, {"remark", "remarks", "remarkcode", "remarkcodes", "reason", "reasoncode", "notes"});
        return m;
    }();
    return map;
}

// Headings written otherwise than the table above has them: abbreviated ("Amt", "Chg", "Pd", "Resp",
// "Pt", "Ins", "Ded", "Co-Ins", "Max Amt"), split over rows, or with words of their own around the
// one that names the column. The words that name each column, tried in an order that lets the
// more particular win ("Patient Resp" is the patient's, "Plan Paid" the plan's, "Not Allowed" no
// allowance).
std::optional<Column> columnByWords(const QString &s)
{
    const auto has = [&s](const char *w) { return s.contains(QLatin1String(w)); };
    if (s.isEmpty())
        return std::nullopt;
    if (s.startsWith(QLatin1String("not")) || s.startsWith(QLatin1String("non")) || has("ineligible"))
        return Column::NotCovered;
    if (has("remark") || has("reason") || has("note") || has("message") || (has("adj") && has("code")) || has("carc")
        || has("rarc"))
        return Column::Remark;
    if ((has("owe") && !has("allowe")) || has("resp") || has("share") || has("portion")
        || s.startsWith(QLatin1String("pt")) || s.startsWith(QLatin1String("member")) || has("youpay"))
        return Column::Patient;
    if (has("coins") || has("coinsurance"))
        return Column::Coinsurance;
    if (has("copay"))
        return Column::Copay;
    if (has("deduct") || s == QLatin1String("ded") || s.startsWith(QLatin1String("dedamt")))
        return Column::Deductible;
    if (has("allow") || has("approv") || has("max") || has("eligible") || has("contract"))
        return Column::Allowed;
    if (has("paid") || s.endsWith(QLatin1String("pd")) || has("payment") || has("benefit") || has("planpay")
        || has("pdamt"))
        return Column::Paid;
    if (has("bill") || has("charge") || has("chg") || has("submitted") || s == QLatin1String("fee")
        || s == QLatin1String("fees"))
        return Column::Billed;
    if (has("date") || s == QLatin1String("dos") || s == QLatin1String("from"))
        return Column::Date;
    if (has("code") || has("cpt") || has("hcpcs") || s.startsWith(QLatin1String("proc")))
        return Column::Code;
    if (has("desc") || s == QLatin1String("svc"))
        return Column::Description;
    return std::nullopt;
}

std::optional<Column> classify(const QString &letters)
{
    if (const auto it = headings().constFind(letters); it != headings().cend())
        return *it;
    return columnByWords(letters);
}

bool isAmountColumn(Column c)
{
    switch (c) {
    case Column::Billed:
    case Column::Allowed:
    case Column::Paid:
    case Column::Deductible:
    case Column::Copay:
    case Column::Coinsurance:
    case Column::NotCovered:
    case Column::Patient:
        return true;
    default:
        return false;
    }
}

struct Cell {
    Column column = Column::Other;
    int left = 0;
    int right = 0;
};

bool hasMoney(const VisualLine &line)
{
    return std::any_of(line.words.cbegin(), line.words.cend(),
        [](const OcrWord &w) { return ServiceTableReader::moneyOf(w.text).has_value(); });
}

int overlap(int l1, int r1, int l2, int r2)
{
    return std::min(r1, r2) - std::max(l1, l2);
}

// The heading cells of a line, with the line above stacked on it when it belongs to it.
QList<Cell> headingCells(const VisualLine &line, const QList<const VisualLine *> &aboveLines)
{
    const qsizetype n = line.words.size();
    QList<QString> pieces(n);
    QList<QRect> boxes(n);
    for (qsizetype i = 0; i < n; ++i)
        boxes[i] = line.words[i].box;
    for (const VisualLine *above : aboveLines) {
        for (const OcrWord &w : above->words) {
            qsizetype best = -1;
            int bestOverlap = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const int o = overlap(w.box.left(), w.box.right(), line.words[i].box.left(), line.words[i].box.right());
                if (o > bestOverlap) {
                    best = i;
                    bestOverlap = o;
                }
            }
            if (best >= 0) {
                pieces[best] += lettersOf(w.text);
                boxes[best] = boxes[best].united(w.box);
            }
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        pieces[i] += lettersOf(line.words[i].text);

    // The longest run of neighbouring words (no column gap between them) that names a column.
    QList<Cell> cells;
    for (qsizetype i = 0; i < n;) {
        qsizetype end = i;
        Column column = Column::Other;
        QString joined;
        for (qsizetype j = i; j < n && j < i + 5; ++j) {
            if (j > i && line.columnGapBefore(j))
                break;
            joined += pieces[j];
            if (const auto it = headings().constFind(joined); it != headings().cend()) {
                end = j;
                column = *it;
                continue;
            }
            // A word that names another column on its own starts that column ("Ded Co-Pay" set
            // close together).
            const std::optional<Column> alone = j > i ? classify(pieces[j]) : std::nullopt;
            if (column != Column::Other && alone && *alone != column)
                break;
            if (const auto named = columnByWords(joined)) {
                end = j;
                column = *named;
            }
        }
        Cell cell {column, boxes[i].left(), boxes[i].right()};
        for (qsizetype j = i + 1; j <= end; ++j) {
            cell.left = std::min(cell.left, boxes[j].left());
            cell.right = std::max(cell.right, boxes[j].right());
        }
        cells.append(cell);
        i = end + 1;
    }
    return cells;
}

// Column headings stand apart. Headings printed as running text ("Date Code Service Billed
// Allowed ...") do not stand over their figures, which would go to the wrong columns; such a
// table is left to be read from its text.
bool setApart(const VisualLine &line)
{
    for (qsizetype i = 1; i < line.words.size(); ++i) {
        if (line.columnGapBefore(i))
            return true;
    }
    return false;
}

bool isHeading(const QList<Cell> &cells)
{
    int amounts = 0;
    bool insurer = false;
    for (const Cell &c : cells) {
        if (isAmountColumn(c.column))
            ++amounts;
        insurer = insurer || c.column == Column::Allowed || c.column == Column::Paid || c.column == Column::Patient;
    }
    return amounts >= 3 && insurer;
}

// The cell a word stands under: the one its box overlaps most, else the nearest within reach.
qsizetype cellOf(const QList<Cell> &cells, const QRect &box, int reach)
{
    qsizetype best = -1;
    int bestOverlap = 0;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int o = overlap(cells[i].left, cells[i].right, box.left(), box.right());
        if (o > bestOverlap) {
            best = i;
            bestOverlap = o;
        }
    }
    if (best >= 0)
        return best;
    int bestDistance = reach;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int d = -overlap(cells[i].left, cells[i].right, box.left(), box.right());
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

const QRegularExpression &codePattern()
{
    // A CPT or HCPCS code, with a two-character modifier when one is printed.
    static const QRegularExpression re(QStringLiteral(R"(^([A-Z]\d{4}|\d{5})(?:-[A-Z0-9]{2})?[.,;]?$)"));
    return re;
}

bool isTotalRow(const VisualLine &line)
{
    for (const OcrWord &w : line.words) {
        if (ServiceTableReader::moneyOf(w.text))
            break;
        if (lettersOf(w.text).startsWith(QLatin1String("total")))
            return true;
    }
    return false;
}

} // namespace

ServiceTableReader::Column ServiceTableReader::columnNamed(const QString &heading)
{
    return classify(lettersOf(heading)).value_or(Column::Other);
}

std::optional<qint64> ServiceTableReader::moneyOf(const QString &word)
{
    // OCR reads a dollar sign as an S now and then.
    static const QRegularExpression re(
        QStringLiteral(R"(^(\(|-)?(?:\$|S(?=\d))?(\d{1,3}(?:,\d{3})+|\d+)\.(\d{2})\)?-?[.,;]?$)"));
    // A stamp or a highlighter stroke over a figure leaves quotes, dashes and tildes at its ends,
    // and a degree sign where its point or comma was.
    QString t = word.trimmed();
    static const QString junk = QStringLiteral("\u2018\u2019\u201C\u201D\"'`~|_\u2014\u2013");
    while (!t.isEmpty() && (junk.contains(t.front()) || t.front() == QLatin1Char(',')))
        t.remove(0, 1);
    while (!t.isEmpty() && (junk.contains(t.back()) || t.back() == QLatin1Char(',')))
        t.chop(1);
    if (const qsizetype degree = t.indexOf(QChar(0xB0)); degree > 0)
        t[degree] = degree == t.size() - 3 ? QLatin1Char('.') : QLatin1Char(',');
    // Thousands have three digits: a comma before the last two is a point misread.
    if (!t.contains(QLatin1Char('.')) && t.size() >= 4 && t[t.size() - 3] == QLatin1Char(',') && t.back().isDigit()
        && t[t.size() - 2].isDigit())
        t[t.size() - 3] = QLatin1Char('.');
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(2);
    whole.remove(QLatin1Char(','));
    bool ok = false;
    const qint64 dollars = whole.toLongLong(&ok);
    if (!ok || dollars > 1000000000)
        return std::nullopt;
    const qint64 cents = dollars * 100 + m.captured(3).toInt();
    return m.capturedLength(1) > 0 ? -cents : cents;
}

void ServiceTableReader::clear(EobLine &line, Column column)
{
    switch (column) {
    case Column::Billed:
        line.billedCents.reset();
        break;
    case Column::Allowed:
        line.allowedCents.reset();
        break;
    case Column::Paid:
        line.paidCents.reset();
        break;
    case Column::Deductible:
        line.deductibleCents.reset();
        break;
    case Column::Copay:
        line.copayCents.reset();
        break;
    case Column::Coinsurance:
        line.coinsuranceCents.reset();
        break;
    case Column::NotCovered:
        line.notCoveredCents.reset();
        break;
    case Column::Patient:
        line.patientResponsibilityCents.reset();
        break;
    default:
        break;
    }
}

void ServiceTableReader::assign(EobLine &line, Column column, qint64 cents)
{
    switch (column) {
    case Column::Billed:
        line.billedCents = cents;
        break;
    case Column::Allowed:
        line.allowedCents = cents;
        break;
    case Column::Paid:
        line.paidCents = cents;
        break;
    case Column::Deductible:
        line.deductibleCents = cents;
        break;
    case Column::Copay:
        line.copayCents = cents;
        break;
    case Column::Coinsurance:
        line.coinsuranceCents = cents;
        break;
    case Column::NotCovered:
        line.notCoveredCents = cents;
        break;
    case Column::Patient:
        line.patientResponsibilityCents = cents;
        break;
    default:
        break;
    }
}

namespace {

// One column of figures: the right edges of right-aligned money line up (within a letter or two,
// after the page's skew is taken out), whatever the heading above them looks like.
struct FigureColumn {
    int left = 0;
    int right = 0;
    qsizetype cell = -1;
};

// The figure columns of a table's rows, left to right.
QList<FigureColumn> figureColumns(const QList<const VisualLine *> &rows)
{
    struct Edge {
        int left, right, tolerance;
    };
    std::vector<Edge> edges;
    for (const VisualLine *line : rows)
        for (const OcrWord &w : line->words)
            if (ServiceTableReader::moneyOf(w.text))
                edges.push_back({w.box.left(), w.box.right(), std::max(6, line->height)});
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.right < b.right; });
    QList<FigureColumn> out;
    int lastRight = 0;
    for (const Edge &e : edges) {
        if (out.isEmpty() || e.right - lastRight > e.tolerance) {
            out.append({e.left, e.right, -1});
        } else {
            out.last().left = std::min(out.last().left, e.left);
            out.last().right = std::max(out.last().right, e.right);
        }
        lastRight = e.right;
    }
    // Figures set flush left or centred end at different places but cover one another: one column.
    QList<FigureColumn> merged;
    for (const FigureColumn &c : out) {
        if (!merged.isEmpty()) {
            FigureColumn &last = merged.last();
            const int narrower = std::min(last.right - last.left, c.right - c.left);
            if (overlap(last.left, last.right, c.left, c.right) * 2 > narrower) {
                last.left = std::min(last.left, c.left);
                last.right = std::max(last.right, c.right);
                continue;
            }
        }
        merged.append(c);
    }
    return merged;
}

// Gives each figure column the amount heading it stands under, keeping their order: of all the
// order-keeping pairings, the one whose right edges lie nearest (a heading may have no figures;
// a column of figures with no heading near it keeps none).
void pairWithHeadings(QList<FigureColumn> &figures, const QList<Cell> &cells)
{
    QList<qsizetype> amount;
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (isAmountColumn(cells[i].column))
            amount.append(i);
    const qsizetype nf = figures.size(), na = amount.size();
    if (nf == 0 || na == 0)
        return;
    // The cost of a pairing: how far a figure column's right edge stands from its heading, as
    // a share of the heading's width and the figure's; a column left without heading costs a
    // fixed penalty.
    const auto cost = [&](qsizetype f, qsizetype a) {
        const Cell &c = cells[amount[a]];
        const FigureColumn &g = figures[f];
        if (overlap(c.left, c.right, g.left, g.right) > 0)
            return double(std::abs(c.right - g.right)) / std::max(1, c.right - c.left + g.right - g.left);
        const int gap = std::max(c.left - g.right, g.left - c.right);
        return 1.0 + double(gap) / std::max(1, g.right - g.left);
    };
    constexpr double kUnpaired = 3.0;
    const double inf = 1e18;
    // best[f][a]: the least cost of pairing the first f figure columns with the first a headings.
    std::vector<std::vector<double>> best(size_t(nf + 1), std::vector<double>(size_t(na + 1), inf));
    std::vector<std::vector<int>> step(size_t(nf + 1), std::vector<int>(size_t(na + 1), 0));
    for (qsizetype a = 0; a <= na; ++a)
        best[0][size_t(a)] = 0;
    for (qsizetype f = 1; f <= nf; ++f) {
        for (qsizetype a = 0; a <= na; ++a) {
            double &b = best[size_t(f)][size_t(a)];
            if (best[size_t(f - 1)][size_t(a)] + kUnpaired < b) {
                b = best[size_t(f - 1)][size_t(a)] + kUnpaired;
                step[size_t(f)][size_t(a)] = 0; // figure column f-1 unpaired
            }
            if (a > 0 && best[size_t(f)][size_t(a - 1)] < b) {
                b = best[size_t(f)][size_t(a - 1)];
                step[size_t(f)][size_t(a)] = 1; // heading a-1 without figures
            }
            if (a > 0 && best[size_t(f - 1)][size_t(a - 1)] + cost(f - 1, a - 1) < b) {
                b = best[size_t(f - 1)][size_t(a - 1)] + cost(f - 1, a - 1);
                step[size_t(f)][size_t(a)] = 2;
            }
        }
    }
    for (qsizetype f = nf, a = na; f > 0;) {
        const int st = step[size_t(f)][size_t(a)];
        if (st == 0) {
            --f;
        } else if (st == 1) {
            --a;
        } else {
            figures[f - 1].cell = amount[a - 1];
            --f;
            --a;
        }
    }
}

qsizetype figureColumnOf(const QList<FigureColumn> &figures, const QRect &box, int tolerance)
{
    for (qsizetype i = 0; i < figures.size(); ++i)
        if (box.right() >= figures[i].right - tolerance - (figures[i].right - figures[i].left)
            && box.right() <= figures[i].right + tolerance
            && overlap(figures[i].left, figures[i].right, box.left(), box.right()) > 0)
            return i;
    return -1;
}

// The arithmetic every EOB line meets, on the figures it prints: none is negative, billed ≥
// allowed ≥ plan paid, and what the plan did not pay of the allowed amount is the patient's share
// (its parts, deductible + copay + coinsurance, where printed), each within a cent.
bool addsUp(const EobLine &l)
{
    for (const auto &v : {l.billedCents, l.allowedCents, l.paidCents, l.patientResponsibilityCents, l.deductibleCents,
             l.copayCents, l.coinsuranceCents, l.notCoveredCents})
        if (v && *v < 0)
            return false;
    if (l.billedCents && l.allowedCents && *l.allowedCents > *l.billedCents + 1)
        return false;
    if (l.allowedCents && l.paidCents && *l.paidCents > *l.allowedCents + 1)
        return false;
    const bool parts = l.deductibleCents || l.copayCents || l.coinsuranceCents;
    const qint64 partSum = l.deductibleCents.value_or(0) + l.copayCents.value_or(0) + l.coinsuranceCents.value_or(0);
    if (l.allowedCents && l.paidCents) {
        const qint64 unpaid = *l.allowedCents - *l.paidCents;
        if (parts && std::abs(unpaid - partSum) > 1)
            return false;
        // A share may hold more than the allowed amount's rest (what is not covered), never less.
        if (l.patientResponsibilityCents && *l.patientResponsibilityCents + 1 < unpaid)
            return false;
    }
    if (parts && l.patientResponsibilityCents
        && std::abs(*l.patientResponsibilityCents - partSum - l.notCoveredCents.value_or(0)) > 1)
        return false;
    return true;
}

ServiceTableReader::Table readRows(const QList<Cell> &cells, const QList<const VisualLine *> &rows)
{
    ServiceTableReader::Table current;
    for (const Cell &c : cells)
        current.columns.append(c.column);
    current.hasPatientColumn = current.columns.contains(Column::Patient);
    QList<FigureColumn> figures = figureColumns(rows);
    pairWithHeadings(figures, cells);
    QList<qsizetype> amountCells;
    for (qsizetype i = 0; i < cells.size(); ++i)
        if (isAmountColumn(cells[i].column))
            amountCells.append(i);
    for (const VisualLine *line : rows) {
        const int reach = 3 * std::max(1, line->height);
        EobLine row;
        QList<bool> taken(cells.size(), false);
        QStringList description, remark;
        QList<qint64> figuresRead;
        const bool total = isTotalRow(*line);
        for (const OcrWord &w : line->words) {
            const qsizetype c = cellOf(cells, w.box, reach);
            const Column column = c >= 0 ? cells[c].column : Column::Other;
            if (const auto cents = ServiceTableReader::moneyOf(w.text)) {
                // A figure goes to the heading of the column of figures it stands in; a figure
                // outside every such column, to the heading above it.
                const qsizetype f = figureColumnOf(figures, w.box, std::max(6, line->height));
                const qsizetype target = f >= 0 && figures[f].cell >= 0 ? figures[f].cell : c;
                if (target >= 0 && isAmountColumn(cells[target].column)) {
                    figuresRead.append(*cents);
                    if (!taken[target]) {
                        ServiceTableReader::assign(row, cells[target].column, *cents);
                        taken[target] = true;
                    }
                    continue;
                }
            }
            if (total)
                continue;
            if (!row.date && (column == Column::Date || column == Column::Other || c < 0)) {
                if (const auto d = PrintedDate::fromWord(w.text, column == Column::Date)) {
                    row.date = d;
                    continue;
                }
            }
            if (!row.code && column != Column::Date && codePattern().match(w.text).hasMatch()) {
                row.code = codePattern().match(w.text).captured(1);
                continue;
            }
            if (column == Column::Remark)
                remark << w.text;
            else if (column == Column::Description)
                description << w.text;
        }
        if (!addsUp(row) && !figuresRead.isEmpty() && figuresRead.size() <= amountCells.size()) {
            // The columns as they stand do not add up: the figures filling the columns from the
            // right (leading columns left blank) or from the left, if either does; else the
            // line is kept as read and marked.
            bool mended = false;
            for (const bool fromRight : {true, false}) {
                EobLine other = row;
                for (const Column c : {Column::Billed, Column::Allowed, Column::Paid, Column::Deductible, Column::Copay,
                         Column::Coinsurance, Column::NotCovered, Column::Patient})
                    ServiceTableReader::clear(other, c);
                const qsizetype offset = fromRight ? amountCells.size() - figuresRead.size() : 0;
                for (qsizetype k = 0; k < figuresRead.size(); ++k)
                    ServiceTableReader::assign(other, cells[amountCells[offset + k]].column, figuresRead[k]);
                if (addsUp(other)) {
                    row = other;
                    mended = true;
                    break;
                }
            }
            row.uncertain = !mended;
        }
        if (total) {
            current.totals = row;
            break;
        }
        // A row holds a date or a code, or figures in two columns at least: a wrapped
        // description or a remark with a figure in it is none.
        const qsizetype figureCount = std::count(taken.cbegin(), taken.cend(), true);
        if (!row.date && !row.code && figureCount < 2)
            continue;
        if (!row.date && !current.lines.isEmpty())
            row.date = current.lines.last().date; // a date printed once for the lines below it
        if (!description.isEmpty())
            row.description = description.join(QLatin1Char(' '));
        if (!remark.isEmpty())
            row.remark = remark.join(QLatin1Char(' '));
        current.lines.append(row);
    }
    return current;
}

} // namespace

QList<ServiceTableReader::Table> ServiceTableReader::read(const QList<VisualLine> &lines)
{
    QList<Table> tables;
    QList<Cell> cells;
    QList<const VisualLine *> rows;
    int page = 0;
    int quietLines = 0;
    const auto close = [&] {
        if (!cells.isEmpty() && !rows.isEmpty()) {
            Table t = readRows(cells, rows);
            if (!t.lines.isEmpty() || t.totals)
                tables.append(std::move(t));
        }
        cells.clear();
        rows.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const VisualLine &line = lines[i];
        if (line.page != page) {
            close();
            page = line.page;
        }
        if (!hasMoney(line)) {
            // Headings stacked over up to three rows ("Co-Ins" over "%" over "Amt").
            QList<const VisualLine *> above;
            for (qsizetype k = i - 1; k >= 0 && k >= i - 2; --k) {
                const VisualLine &prev = lines[k];
                const VisualLine &below = lines[k + 1];
                if (prev.page != line.page || hasMoney(prev)
                    || below.box.top() - prev.box.bottom() >= 2 * std::max(1, line.height))
                    break;
                above.prepend(&prev);
            }
            QList<Cell> heading;
            int headingAmounts = -1;
            for (qsizetype take = 0; take <= above.size(); ++take) {
                const QList<Cell> found = headingCells(line, above.mid(above.size() - take));
                const int amounts = int(std::count_if(
                    found.cbegin(), found.cend(), [](const Cell &c) { return isAmountColumn(c.column); }));
                if (isHeading(found) && amounts > headingAmounts) {
                    heading = found;
                    headingAmounts = amounts;
                }
            }
            if (headingAmounts >= 0 && setApart(line)) {
                close();
                cells = heading;
                quietLines = 0;
                continue;
            }
            // Wrapped descriptions and notes may stand between rows; a longer stretch ends it.
            if (!cells.isEmpty() && !rows.isEmpty() && ++quietLines > 3)
                close();
            continue;
        }
        if (cells.isEmpty())
            continue;
        quietLines = 0;
        rows.append(&line);
        if (isTotalRow(line))
            close();
    }
    close();
    return tables;
}
