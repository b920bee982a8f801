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
QList<Cell> headingCells(const VisualLine &line, const VisualLine *above)
{
    const qsizetype n = line.words.size();
    QList<QString> pieces(n);
    QList<QRect> boxes(n);
    for (qsizetype i = 0; i < n; ++i)
        boxes[i] = line.words[i].box;
    if (above) {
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
    return headings().value(lettersOf(heading), Column::Other);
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

QList<ServiceTableReader::Table> ServiceTableReader::read(const QList<VisualLine> &lines)
{
    QList<Table> tables;
    QList<Cell> cells;
    Table current;
    int page = 0;
    int quietLines = 0;
    const auto close = [&] {
        if (!cells.isEmpty() && (!current.lines.isEmpty() || current.totals))
            tables.append(current);
        cells.clear();
        current = Table();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const VisualLine &line = lines[i];
        if (line.page != page) {
            close();
            page = line.page;
        }
        if (!hasMoney(line)) {
            const VisualLine *above = nullptr;
            if (i > 0 && lines[i - 1].page == line.page && !hasMoney(lines[i - 1])
                && line.box.top() - lines[i - 1].box.bottom() < 2 * std::max(1, line.height))
                above = &lines[i - 1];
            QList<Cell> heading = headingCells(line, above);
            if (!isHeading(heading) && above) {
                heading = headingCells(line, nullptr);
            }
            if (isHeading(heading) && setApart(line)) {
                close();
                cells = heading;
                for (const Cell &c : cells)
                    current.columns.append(c.column);
                current.hasPatientColumn = current.columns.contains(Column::Patient);
                quietLines = 0;
                continue;
            }
            // Wrapped descriptions and notes may stand between rows; a longer stretch ends it.
            if (!cells.isEmpty() && !current.lines.isEmpty() && ++quietLines > 3)
                close();
            continue;
        }
        if (cells.isEmpty())
            continue;
        quietLines = 0;
        const int reach = 3 * std::max(1, line.height);
        EobLine row;
        QList<bool> taken(cells.size(), false);
        QStringList description, remark;
        const bool total = isTotalRow(line);
        for (const OcrWord &w : line.words) {
            const qsizetype c = cellOf(cells, w.box, reach);
            const Column column = c >= 0 ? cells[c].column : Column::Other;
            if (const auto cents = moneyOf(w.text); cents && isAmountColumn(column)) {
                if (!taken[c]) {
                    assign(row, column, *cents);
                    taken[c] = true;
                }
                continue;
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
        if (total) {
            current.totals = row;
            close();
            continue;
        }
        if (!row.date && !current.lines.isEmpty())
            row.date = current.lines.last().date; // a date printed once for the lines below it
        if (!description.isEmpty())
            row.description = description.join(QLatin1Char(' '));
        if (!remark.isEmpty())
            row.remark = remark.join(QLatin1Char(' '));
        current.lines.append(row);
    }
    close();
    return tables;
}
