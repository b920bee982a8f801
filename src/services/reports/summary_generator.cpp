/*
 * Builds the PDF summaries of visits: either one page for a single date, or one merged file with a
 * page per visit date followed by pages that list every flag, ten at a time. Both generators read
 * their records through the DAOs, create m_layout against the PdfOutput's device, and drop it with
 * a scope guard whether they return or throw. The page builders and every Block builder go through
 * m_layout, so they may run only within that span. Each page is handed to ReportLayout::paintPage
 * with a header, a middle that is rebuilt for whatever width it asks for, a tail and a footer
 * carrying the page number.
 */
#include "services/reports/summary_generator.h"

#include "base/display_format.h"

#include "database/daos/report_dao.h"
#include "models/eob_line_json.h"
#include "models/flag_type_table.h"
#include "models/visit_date.h"
#include "services/pdf/pdf_output.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "database/daos/flags_dao.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <QTextLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <tuple>

namespace {

constexpr qreal kPageWidth = ReportLayout::kPageWidth;
constexpr qreal kMargin = ReportLayout::kMargin;
// Flag rows per page of the complete flags list.
constexpr int kFlagsPerPage = 10;

const QColor kBodyText(0x1A, 0x1A, 0x1A);
const QColor kGrey(0x77, 0x77, 0x77);
const QColor kRule(0xDD, 0xDD, 0xDD);
const QColor kHeaderFill(0xE2, 0xDF, 0xFF);
const QColor kAltRow(0xF9, 0xF9, 0xFB);
// Table titles use the body text colour, and header rows sit on the pale violet fill.
const ReportLayout::TableStyle kTableStyle {kBodyText, kHeaderFill};

// An absent value shows as the fallback; a present but empty string shows as empty.
QString textOr(const std::optional<QString> &v, const QString &fallback = QStringLiteral("N/A"))
{
    return v ? *v : fallback;
}

std::vector<FlagsLocalData> sortedFlags(std::vector<FlagsLocalData> flags)
{
    // Orders by flag type, then bill id. The sort is stable, so flags that match on both keep
    // their input order.
    std::stable_sort(flags.begin(), flags.end(), [](const FlagsLocalData &a, const FlagsLocalData &b) {
        if (a.flagType != b.flagType)
            return a.flagType < b.flagType;
        return a.billId < b.billId;
    });
    return flags;
}

// Gives the event loop a turn between pages so the caller's progress display can repaint.
QCoro::Task<void> yieldToEventLoop()
{
    // A zero-length timer still suspends the coroutine until the event loop fires it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

SummaryGenerator::SummaryGenerator(AppDatabase &database, LocalVaultService vault)
    : m_db(database), m_vault(std::move(vault))
{
}

// ---- text rules --------------------------------------------------------------------------------

QString SummaryGenerator::_formatAmount(std::optional<qint64> cents)
{
    // Missing cents display as N/A.
    return DisplayFormat::money(cents, QStringLiteral("N/A"));
}

QString SummaryGenerator::_formatDateForDisplay(const QDate &date)
{
    return DisplayFormat::date(date);
}

QString SummaryGenerator::_extractFlagReason(const std::optional<QString> &detailsJson)
{
    // Absent or empty details give the fixed text.
    if (!detailsJson || detailsJson->isEmpty())
        return QStringLiteral("No details available");
    // Parsing runs without exceptions: malformed JSON yields a discarded value, which is not an
    // object and so ends at "See details".
    const nlohmann::json details = nlohmann::json::parse(detailsJson->toStdString(), nullptr, false);
    if (details.is_object()) {
        // "why" wins over "reason". A key whose value is not a string is passed over, so {"why":
        // 3, "reason": "x"} gives "x".
        for (const char *key : {"why", "reason"}) {
            const auto it = details.find(key);
            if (it != details.end() && it->is_string())
                return QString::fromStdString(it->get<std::string>());
        }
    }
    return QStringLiteral("See details");
}

QColor SummaryGenerator::_getFlagColor(const QString &flagType)
{
    return FlagTypeTable::find(flagType).reportColor;
}

QColor SummaryGenerator::_getFlagColorLight(const QString &flagType)
{
    return FlagTypeTable::find(flagType).reportRowColor;
}

QDate SummaryGenerator::parseDateText(const QString &date)
{
    const std::optional<QDate> result = VisitDate::parse(date);
    // A date that VisitDate cannot parse throws, which ends whichever generation called this.
    if (!result)
        throw AppException(QStringLiteral("Invalid date format: ") + date);
    return *result;
}

std::vector<SummaryGenerator::EobLine> SummaryGenerator::readEobLines(const std::vector<EobsLocalData> &eobs)
{
    std::vector<EobLine> lines;
    for (const EobsLocalData &eob : eobs) {
        // An EOB without structured lines adds nothing.
        if (!eob.structuredLinesJson)
            continue;
        // Each EOB is parsed in its own try block: a failure is logged and the next EOB is read.
        // Lines of the failing EOB that were pushed before the bad item stay in the result.
        try {
            nlohmann::ordered_json data = nlohmann::ordered_json::parse(eob.structuredLinesJson->toStdString());
            // The intake stores an object whose "lines" are the table; a bare array is the table.
            if (data.is_object() && data.contains("lines"))
                data = std::move(data["lines"]);
            if (!data.is_array())
                throw std::runtime_error("structured data is not a list of lines");
            for (const nlohmann::ordered_json &item : data) {
                if (!item.is_object())
                    throw std::runtime_error("line is not an object: " + item.dump());
                EobLine line;
                // Any exception thrown by the strict reads is caught below, in the same way as the
                // parse errors.
                constexpr auto strict = EobLineJson::Rule::Strict;
                line.payer = EobLineJson::text(item, "payer", strict);
                line.date = EobLineJson::text(item, "date", strict);
                line.allowed = EobLineJson::cents(item, "allowed", strict);
                line.paid = EobLineJson::cents(item, "paid", strict);
                line.patientResponsibility = EobLineJson::cents(item, "patient_responsibility", strict);
                lines.push_back(std::move(line));
            }
        } catch (const std::exception &e) {
            DebugLog::write(
                QStringLiteral("⚠️ Failed to parse EOB structured data: ") + QString::fromUtf8(e.what()));
        }
    }
    // Sorting the lines in place moves them through std::stable_sort's temporaries, which GCC 12
    // at -O3 takes for uninitialised optional strings (-Wmaybe-uninitialized); an order of
    // indices avoids the temporaries altogether.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Lines order by date text, then by payer, compared as strings. A missing value compares as
    // empty and so sorts first.
    std::stable_sort(order.begin(), order.end(), [&lines](size_t ia, size_t ib) {
        const EobLine &a = lines[ia], &b = lines[ib];
        const QString da = a.date.value_or(QString()), db = b.date.value_or(QString());
        if (da != db)
            return da < db;
        return a.payer.value_or(QString()) < b.payer.value_or(QString());
    });
    std::vector<EobLine> sorted;
    sorted.reserve(lines.size());
    // Each line is moved once, into its sorted place.
    for (size_t i : order)
        sorted.push_back(std::move(lines[i]));
    return sorted;
}

// ---- generation --------------------------------------------------------------------------------

QCoro::Task<QString> SummaryGenerator::generatePdfForDate(QString date)
{
    BillsDao billsDao(m_db);
    EobsDao eobsDao(m_db);
    FlagsDao flagsDao(m_db);
    // Each task is made before it is awaited: g++ 12 destroys a by-value argument written inside
    // a co_await expression twice.
    auto billsTask = billsDao.getBillsForVisit(date);
    const std::vector<BillsLocalData> bills = co_await std::move(billsTask);
    auto eobsTask = eobsDao.getEobsForVisit(date);
    const std::vector<EobsLocalData> eobs = co_await std::move(eobsTask);
    const std::vector<FlagsLocalData> allFlags = co_await flagsDao.getAllFlags();
    // Flags are narrowed to those whose billId is among this date's bills.
    QSet<qint64> billIds;
    for (const auto &b : bills)
        billIds.insert(b.id);
    std::vector<FlagsLocalData> flags;
    for (const auto &f : allFlags)
        if (billIds.contains(f.billId))
            flags.push_back(f);

    parseDateText(date); // a bad date fails before anything is written
    // The file is written to the vault's summaries directory as <date>__Summary.pdf.
    const QString path = QDir(m_vault.getSummariesDir()).filePath(date + QStringLiteral("__Summary.pdf"));
    PdfOutput out(path);
    // m_layout must exist before any page part is built, because every part measures its text
    // through it.
    m_layout.emplace(out.device(), PdfOutput::unitsPerPoint());
    // The layout measures against the output's device: it goes with the output however this ends.
    const auto dropLayout = qScopeGuard([this] { m_layout.reset(); });
    out.newPage();
    // A single-date file has one page, numbered 1 of 1.
    _buildPageForDate(out.painter(), date, bills, eobs, flags, PageNumber {1, 1});
    out.finish();
    co_return path;
}

QCoro::Task<QString> SummaryGenerator::generateAllDatesMergedPdf(ProgressFn onProgress)
{
    ReportDao reports(m_db);
    auto read = reports.readAllDates();
    ReportSnapshot data = co_await std::move(read);

    const int visitCount = int(data.visits.size());
    DebugLog::write(QStringLiteral("📊 Found %1 visit dates in database").arg(visitCount));
    if (data.visits.empty())
        throw AppException(QStringLiteral("No visit dates found to generate summary"));
    DebugLog::write(QStringLiteral("📊 Found %1 bills and %2 EOBs").arg(data.bills.size()).arg(data.eobs.size()));

    // Each bill and EOB moves into its date's bucket, so nothing is held twice.
    struct DateData {
        std::vector<BillsLocalData> bills;
        std::vector<EobsLocalData> eobs;
    };
    ProviderLookup providers;
    providers.reserve(qsizetype(data.bills.size()));
    // Indices into data.flags, grouped by bill. They let each date's flags be gathered without
    // scanning every flag for every date, and they leave the list itself intact for the flags
    // pages.
    QHash<qint64, std::vector<qsizetype>> flagsByBill;
    for (qsizetype i = 0; i < qsizetype(data.flags.size()); ++i)
        flagsByBill[data.flags[size_t(i)].billId].push_back(i);
    QHash<QString, DateData> byDate;
    // Each bill's provider is recorded before the bill is moved into its bucket, because the flags
    // pages span all dates.
    for (auto &b : data.bills) {
        providers.insert(b.id, b.provider);
        byDate[b.visitDateFull].bills.push_back(std::move(b));
    }
    for (auto &e : data.eobs)
        byDate[e.visitDateFull].eobs.push_back(std::move(e));
    // The moved-from vectors are emptied outright.
    data.bills = {};
    data.eobs = {};

    QStringList dates = byDate.keys();
    std::sort(dates.begin(), dates.end());
    DebugLog::write(QStringLiteral("📊 Dates with bills/EOBs: [") + dates.join(QStringLiteral(", ")) + QLatin1Char(']'));

    // Only visits that have a bucket get a page. The total page count is fixed up front, so each
    // footer can show "Page n of N".
    int plannedDatePages = 0;
    for (const QString &v : data.visits)
        plannedDatePages += byDate.contains(v) ? 1 : 0;
    const int flagCount = int(data.flags.size());
    // Rounds up: 23 flags make (23 + 9) / 10 = 3 pages, holding 10, 10 and 3 flags.
    const int flagsPageCount = (flagCount + kFlagsPerPage - 1) / kFlagsPerPage;
    const int pageCount = plannedDatePages + flagsPageCount;

    std::optional<PdfOutput> out;
    // The layout measures against the output's device: it goes with the output however this ends.
    const auto dropLayout = qScopeGuard([this] { m_layout.reset(); });
    QString path;
    // The file is created only when at least one date will get a page; otherwise the loop below
    // makes no page and the call throws before it touches out.
    if (plannedDatePages > 0) {
        path = QDir(m_vault.getExportsDir()).filePath(QStringLiteral("AllDates__Summary.pdf"));
        out.emplace(path);
        m_layout.emplace(out->device(), PdfOutput::unitsPerPoint());
    }

    int made = 0;
    int skipped = 0;
    // Pages follow the order of data.visits; a bucket whose date is not in that list gets no page.
    for (const QString &date : data.visits) {
        const auto it = byDate.find(date);
        if (it == byDate.end()) {
            ++skipped;
            DebugLog::write(QStringLiteral("⚠️ Skipping visit ") + date
                + QStringLiteral(" - no bills or EOBs found (orphaned visit record)"));
            continue;
        }
        // The day's records are moved out and the bucket is erased, so each date's records are
        // released once its page is done. A date met again finds no bucket and counts as skipped.
        const DateData day = std::move(it.value());
        byDate.erase(it);
        std::vector<qsizetype> flagIndexes;
        for (const auto &b : day.bills) {
            const auto f = flagsByBill.constFind(b.id);
            if (f != flagsByBill.cend())
                flagIndexes.insert(flagIndexes.end(), f->begin(), f->end());
        }
        // Sorting the indices restores the order the flags have in data.flags.
        std::sort(flagIndexes.begin(), flagIndexes.end()); // the table's own order
        std::vector<FlagsLocalData> flags;
        flags.reserve(flagIndexes.size());
        for (qsizetype i : flagIndexes)
            flags.push_back(data.flags[size_t(i)]);

        DebugLog::write(QStringLiteral("✅ Generating page for %1 - %2 bills, %3 EOBs")
                            .arg(date)
                            .arg(day.bills.size())
                            .arg(day.eobs.size()));
        out->newPage();
        _buildPageForDate(out->painter(), date, day.bills, day.eobs, flags, PageNumber {made + 1, pageCount});
        ++made;
        // Progress counts the pages made against all visits, skipped ones included.
        if (onProgress)
            onProgress(made, visitCount);
        co_await yieldToEventLoop();
    }
    DebugLog::write(QStringLiteral("📊 Summary: Generated %1 pages, skipped %2 orphaned visits").arg(made).arg(skipped));
    // If no visit produced a page, the whole merge fails.
    if (made == 0)
        throw AppException(QStringLiteral("No visit dates with bills or EOBs found to generate summary"));

    DebugLog::write(QStringLiteral("📊 Total flags for comprehensive summary: %1").arg(flagCount));
    if (flagCount > 0) {
        DebugLog::write(QStringLiteral("📄 Will create %1 page(s) for flags (%2 flags, %3 per page)")
                            .arg(flagsPageCount)
                            .arg(flagCount)
                            .arg(kFlagsPerPage));
        // Page k takes flags from index (k - 1) * 10 up to k * 10, and the last page may hold
        // fewer. With 23 flags, page 3 holds indices 20 to 22.
        for (int k = 1; k <= flagsPageCount; ++k) {
            const auto first = data.flags.begin() + (k - 1) * kFlagsPerPage;
            const auto last = data.flags.begin() + std::min(k * kFlagsPerPage, flagCount);
            const std::vector<FlagsLocalData> piece(first, last);
            DebugLog::write(QStringLiteral("📄 Creating flags page %1/%2 with %3 flags")
                                .arg(k)
                                .arg(flagsPageCount)
                                .arg(piece.size()));
            out->newPage();
            _buildAllFlagsSummaryPage(
                out->painter(), piece, providers, flagCount, k, flagsPageCount, PageNumber {made + k, pageCount});
            co_await yieldToEventLoop();
        }
        DebugLog::write(
            QStringLiteral("✅ Added comprehensive flags summary page(s) with %1 total flags").arg(flagCount));
    } else {
        DebugLog::write(QStringLiteral("⚠️ No flags found - skipping comprehensive flags summary page"));
    }

    out->finish();
    co_return path;
}

// ---- pages -------------------------------------------------------------------------------------

void SummaryGenerator::_buildPageForDate(QPainter &painter, const QString &date,
    const std::vector<BillsLocalData> &bills, const std::vector<EobsLocalData> &eobs,
    const std::vector<FlagsLocalData> &flags, PageNumber page)
{
    // The date is parsed here, so a bad date throws before anything is drawn.
    const QString dateDisplay = _formatDateForDisplay(parseDateText(date));
    const qreal width = pt(kPageWidth - 2 * kMargin);
    // The EOB lines and providers are prepared once, outside middle, because paintPage may call
    // middle several times while it searches for a scale.
    const std::vector<EobLine> lines = readEobLines(eobs);
    ProviderLookup providers;
    for (const auto &b : bills)
        providers.insert(b.id, b.provider);

    // Rebuilds the tables at width w on every call. A section appears only when it has records,
    // and each section is followed by 24 points of space.
    const auto middle = [&](qreal w) {
        std::vector<Block> blocks;
        if (!bills.empty()) {
            blocks.push_back(_buildBillsTable(bills, w));
            blocks.push_back(Block {pt(24), {}});
        }
        if (!eobs.empty()) {
            blocks.push_back(_buildEobsTable(lines, w));
            blocks.push_back(Block {pt(24), {}});
        }
        if (!flags.empty()) {
            blocks.push_back(_buildFlagsTable(flags, providers, w, true));
            blocks.push_back(Block {pt(24), {}});
        }
        return blocks;
    };
    // The header, totals and footer are built at the page width and are never scaled.
    m_layout->paintPage(painter, _buildHeader(dateDisplay, width), pt(24), middle,
        _buildTotalsSection(bills, flags, width), _buildFooter(page, width));
}

void SummaryGenerator::_buildAllFlagsSummaryPage(QPainter &painter, const std::vector<FlagsLocalData> &flags,
    const ProviderLookup &allBills, int totalFlagCount, int pageIndex, int flagsPageCount, PageNumber page)
{
    const qreal width = pt(kPageWidth - 2 * kMargin);
    // The flags are sorted once here. The heading lines are rebuilt inside middle together with
    // the table, so they scale with it.
    const std::vector<FlagsLocalData> sorted = sortedFlags(flags);
    const auto middle = [&](qreal w) {
        std::vector<Block> blocks;
        blocks.push_back(m_layout->textBlock(QStringLiteral("Complete Flags Summary"), 16, true, false, kBodyText, w));
        blocks.push_back(Block {pt(8), {}});
        blocks.push_back(m_layout->textBlock(
            QStringLiteral("All detected issues across all dates (%1 total flags)").arg(totalFlagCount), 10, false,
            false, kGrey, w));
        // The "Page k of n" line appears only when the flags span more than one page.
        if (flagsPageCount > 1) {
            blocks.push_back(Block {pt(4), {}});
            blocks.push_back(m_layout->textBlock(
                QStringLiteral("Page %1 of %2").arg(pageIndex).arg(flagsPageCount), 10, false, true, kGrey, w));
        }
        blocks.push_back(Block {pt(12), {}});
        blocks.push_back(_buildFlagsTable(sorted, allBills, w, false));
        return blocks;
    };
    // No tail: an empty Block paints nothing and takes no height.
    m_layout->paintPage(painter, _buildHeaderForAllFlags(width), pt(16), middle, Block {}, _buildFooter(page, width));
}

// ---- page parts --------------------------------------------------------------------------------

SummaryGenerator::Block SummaryGenerator::headerBand(const QString &secondLine, qreal width) const
{
    const qreal pad = pt(24);
    const qreal inner = width - 2 * pad;
    const QFont titleFont = ReportLayout::font(18, true);
    const QFont subtitleFont = ReportLayout::font(14);
    const QString title = QStringLiteral("Tallywick - Audit Summary");
    // The left column takes what its texts need (up to 60%); the generated date gets the rest.
    const qreal leftNeed = std::max(QFontMetricsF(titleFont, m_layout->device()).horizontalAdvance(title),
        QFontMetricsF(subtitleFont, m_layout->device()).horizontalAdvance(secondLine));
    // Example: with an inner width of 400 the left column is capped at 240. A need of 200 gives
    // 202, leaving 400 - 202 - 12 = 186 for the date.
    const qreal leftWidth = std::min(leftNeed + pt(2), inner * 0.6);
    const qreal rightWidth = inner - leftWidth - pt(12);

    const ReportLayout::LaidText t1 = m_layout->layText(title, titleFont, leftWidth, Qt::AlignLeft);
    const ReportLayout::LaidText t2 = m_layout->layText(secondLine, subtitleFont, leftWidth, Qt::AlignLeft);
    const ReportLayout::LaidText right
        = m_layout->layText(QStringLiteral("Date Generated: ") + _formatDateForDisplay(QDate::currentDate()),
            ReportLayout::font(12), rightWidth, Qt::AlignRight, 2);
    const qreal leftHeight = t1.height + pt(8) + t2.height;
    // The band is as tall as its taller column, and the shorter column is centred: a 30-point date
    // beside a 60-point left column starts 15 points lower.
    const qreal innerHeight = std::max(leftHeight, right.height);
    const qreal height = innerHeight + 2 * pad;
    const qreal gap8 = pt(8);
    return Block {height, [=](QPainter &p, QPointF at) {
                      const QRectF band(at, QSizeF(width, height));
                      QLinearGradient gradient(band.topLeft(), band.topRight());
                      gradient.setColorAt(0, QColor(0x7B, 0x61, 0xFF));
                      gradient.setColorAt(1, QColor(0x9C, 0x88, 0xFF));
                      p.fillRect(band, gradient);
                      const qreal leftTop = at.y() + pad + (innerHeight - leftHeight) / 2;
                      t1.draw(p, QPointF(at.x() + pad, leftTop), Qt::white);
                      t2.draw(p, QPointF(at.x() + pad, leftTop + t1.height + gap8), Qt::white);
                      right.draw(p,
                          QPointF(at.x() + width - pad - rightWidth, at.y() + pad + (innerHeight - right.height) / 2),
                          Qt::white);
                  }};
}

SummaryGenerator::Block SummaryGenerator::_buildHeader(const QString &dateDisplay, qreal width) const
{
    return headerBand(QStringLiteral("Summary for ") + dateDisplay, width);
}

SummaryGenerator::Block SummaryGenerator::_buildHeaderForAllFlags(qreal width) const
{
    return headerBand(QStringLiteral("All Detected Issues (Complete List)"), width);
}

SummaryGenerator::Cell SummaryGenerator::_buildTableCell(
    const QString &text, bool isHeader, bool isBold, Qt::Alignment align, const QColor &textColor) const
{
    // Header cells are 12-point bold; body cells are 10-point, and bold only when asked.
    // breakAtUnderscores stays false.
    return Cell {text, ReportLayout::font(isHeader ? 12 : 10, isHeader || isBold), align, textColor};
}

SummaryGenerator::Block SummaryGenerator::_buildBillsTable(const std::vector<BillsLocalData> &bills, qreal width) const
{
    // Pointers let the bills be reordered without copying them.
    std::vector<const BillsLocalData *> ordered;
    for (const auto &b : bills)
        ordered.push_back(&b);
    // Sorted by provider ascending, then by amount descending, with a missing amount counting as
    // zero.
    std::stable_sort(ordered.begin(), ordered.end(), [](const BillsLocalData *a, const BillsLocalData *b) {
        const QString pa = a->provider.value_or(QString()), pb = b->provider.value_or(QString());
        if (pa != pb)
            return pa < pb;
        return a->amountCents.value_or(0) > b->amountCents.value_or(0);
    });

    const auto left = Qt::AlignLeft;
    const auto right = Qt::AlignRight;
    std::vector<Cell> header {_buildTableCell(QStringLiteral("Provider"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Code(s)"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Description"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Amount"), true, true, right, kBodyText)};
    std::vector<std::vector<Cell>> rows;
    std::vector<QColor> fills;
    for (const BillsLocalData *b : ordered) {
        rows.push_back({_buildTableCell(textOr(b->provider), false, false, left, kBodyText),
            _buildTableCell(textOr(b->codes), false, false, left, kBodyText),
            _buildTableCell(textOr(b->description), false, false, left, kBodyText),
            _buildTableCell(_formatAmount(b->amountCents), false, false, right, kBodyText)});
        // fills.size() is the row's index before the push, so the rows alternate white and grey,
        // starting with white.
        fills.push_back(fills.size() % 2 == 0 ? QColor(Qt::white) : kAltRow);
    }
    return m_layout->table(
        QStringLiteral("Bills"), {2, 1.5, 3, 1}, std::move(header), std::move(rows), fills, width, kTableStyle);
}

SummaryGenerator::Block SummaryGenerator::_buildEobsTable(const std::vector<EobLine> &lines, qreal width) const
{
    const auto left = Qt::AlignLeft;
    const auto right = Qt::AlignRight;
    std::vector<Cell> header {_buildTableCell(QStringLiteral("Payer"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Date"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Allowed"), true, true, right, kBodyText),
        _buildTableCell(QStringLiteral("Paid"), true, true, right, kBodyText),
        _buildTableCell(QStringLiteral("Patient Responsibility"), true, true, right, kBodyText)};
    std::vector<std::vector<Cell>> rows;
    std::vector<QColor> fills;
    // The lines arrive already sorted by readEobLines.
    for (const EobLine &l : lines) {
        rows.push_back({_buildTableCell(textOr(l.payer), false, false, left, kBodyText),
            _buildTableCell(textOr(l.date), false, false, left, kBodyText),
            _buildTableCell(_formatAmount(l.allowed), false, false, right, kBodyText),
            _buildTableCell(_formatAmount(l.paid), false, false, right, kBodyText),
            _buildTableCell(_formatAmount(l.patientResponsibility), false, false, right, kBodyText)});
        fills.push_back(fills.size() % 2 == 0 ? QColor(Qt::white) : kAltRow);
    }
    return m_layout->table(QStringLiteral("Explanation of Benefits (EOB)"), {1.5, 1, 1, 1, 1.5}, std::move(header),
        std::move(rows), fills, width, kTableStyle);
}

SummaryGenerator::Block SummaryGenerator::_buildFlagsTable(
    const std::vector<FlagsLocalData> &flags, const ProviderLookup &bills, qreal width, bool withTitle) const
{
    const auto left = Qt::AlignLeft;
    std::vector<Cell> header {_buildTableCell(QStringLiteral("Flag Type"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Bill ID"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Provider"), true, true, left, kBodyText),
        _buildTableCell(QStringLiteral("Reason"), true, true, left, kBodyText)};
    std::vector<std::vector<Cell>> rows;
    std::vector<QColor> fills;
    // The rows follow flag type, then bill id, whatever order the caller passes.
    for (const FlagsLocalData &f : sortedFlags(flags)) {
        Cell type = _buildTableCell(f.flagType, false, true, left, _getFlagColor(f.flagType));
        // A flag type name wider than its column breaks at its underscores.
        type.breakAtUnderscores = true;
        rows.push_back({std::move(type), _buildTableCell(QString::number(f.billId), false, false, left, kBodyText),
            _buildTableCell(textOr(bills.value(f.billId)), false, false, left, kBodyText),
            _buildTableCell(_extractFlagReason(f.detailsJson), false, false, left, kBodyText)});
        // The row fill is the light colour of the flag's type, so these rows do not alternate.
        fills.push_back(_getFlagColorLight(f.flagType));
    }
    // Only date pages get a title; the flags pages carry their own heading among the middle
    // blocks.
    return m_layout->table(withTitle ? QStringLiteral("Detected Issues (Flags)") : QString(), {2, 0.8, 2, 3},
        std::move(header), std::move(rows), fills, width, kTableStyle);
}

SummaryGenerator::Block SummaryGenerator::_buildTotalsSection(
    const std::vector<BillsLocalData> &bills, const std::vector<FlagsLocalData> &flags, qreal width) const
{
    qint64 sum = 0;
    for (const auto &b : bills)
        sum += b.amountCents.value_or(0);
    // The flag count shows green when there are no flags and red otherwise.
    const QColor flagsColor = flags.empty() ? QColor(0x4C, 0xAF, 0x50) : QColor(0xE5, 0x39, 0x35);
    const std::vector<std::tuple<QString, QString, QColor>> entries {
        {QStringLiteral("Total Bills:"), QString::number(bills.size()), kBodyText},
        {QStringLiteral("Total Flags:"), QString::number(flags.size()), flagsColor},
        {QStringLiteral("Total Billed Amount:"), _formatAmount(sum), kBodyText},
    };

    const qreal pad = pt(16);
    const qreal inner = width - 2 * pad;
    const QFont font = ReportLayout::font(14, true);
    struct Row {
        ReportLayout::LaidText label, value;
        QColor valueColor;
        qreal height;
    };
    std::vector<Row> rows;
    // The height is the padding, a one-point rule, a 16-point gap, the rows with 8 points between
    // them, then the padding again. Three rows of 20 give 16 + 1 + 16 + 3×20 + 2×8 + 16 = 125
    // points.
    qreal height = pad + pt(1) + pt(16);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto &[label, value, color] = entries[i];
        // Labels take 60% of the inner width; values are right-aligned in the remaining 40%.
        Row row {m_layout->layText(label, font, inner * 0.6, Qt::AlignLeft),
            m_layout->layText(value, font, inner * 0.4, Qt::AlignRight), color, 0};
        row.height = std::max(row.label.height, row.value.height);
        height += row.height + (i > 0 ? pt(8) : 0);
        rows.push_back(std::move(row));
    }
    height += pad;
    const qreal line = pt(1);
    const qreal radius = pt(8);
    const qreal gap = pt(16);
    const qreal rowGap = pt(8);
    return Block {height, [=](QPainter &p, QPointF at) {
                      const QRectF box(at, QSizeF(width, height));
                      p.setPen(QPen(Qt::black, line));
                      p.setBrush(QColor(0xF5, 0xF3, 0xFF));
                      // The outline is inset by half its stroke, so the whole line stays inside
                      // the block.
                      p.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius, radius);
                      p.setBrush(Qt::NoBrush);
                      const qreal x = at.x() + pad;
                      qreal y = at.y() + pad;
                      p.fillRect(QRectF(x, y, inner, line), kRule);
                      y += line + gap;
                      for (size_t i = 0; i < rows.size(); ++i) {
                          if (i > 0)
                              y += rowGap;
                          rows[i].label.draw(p, QPointF(x, y), kBodyText);
                          rows[i].value.draw(p, QPointF(x + inner * 0.6, y), rows[i].valueColor);
                          y += rows[i].height;
                      }
                  }};
}

SummaryGenerator::Block SummaryGenerator::_buildFooter(PageNumber page, qreal width) const
{
    // The footer stacks a rule, padding, the taller of its two texts and padding again. The left
    // text has 60% of the width, and the page number is right-aligned in the remaining 40%.
    const QFont font = ReportLayout::font(9);
    const ReportLayout::LaidText left
        = m_layout->layText(QStringLiteral("Generated locally by Tallywick"), font, width * 0.6, Qt::AlignLeft);
    const ReportLayout::LaidText right = m_layout->layText(
        QStringLiteral("Page %1 of %2").arg(page.number).arg(page.count), font, width * 0.4, Qt::AlignRight);
    const qreal line = pt(1);
    const qreal pad = pt(12);
    const qreal height = line + pad + std::max(left.height, right.height) + pad;
    return Block {height, [=](QPainter &p, QPointF at) {
                      p.fillRect(QRectF(at.x(), at.y(), width, line), kRule);
                      left.draw(p, QPointF(at.x(), at.y() + line + pad), kGrey);
                      right.draw(p, QPointF(at.x() + width * 0.6, at.y() + line + pad), kGrey);
                  }};
}
