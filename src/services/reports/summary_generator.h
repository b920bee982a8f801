#pragma once

#include "database/app_database.h"
#include "database/tables.h"
#include "services/reports/report_layout.h"
#include "services/vault/local_vault_service.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

/// Writes the PDF summaries: the one-page summary of a visit date, and the all-dates report
/// (one page per visit date, newest first, then every flag on pages of ten).
///
/// Pages are drawn with QPainter straight into the PDF stream, so memory stays bounded by one
/// page however many dates there are. A date page never spills onto a second page: when its
/// tables are taller than the space left, they are scaled down as a whole until they fit.
class SummaryGenerator {
public:
    /// (date pages made so far, number of visits read, orphaned visits included)
    using ProgressFn = std::function<void(int, int)>;

    SummaryGenerator(AppDatabase &database, LocalVaultService vault);

    /// Writes "<date>__Summary.pdf" into _Summaries (replacing it) and returns its path.
    QCoro::Task<QString> generatePdfForDate(QString date);
    /// Writes "AllDates__Summary.pdf" into _Exports (replacing it) and returns its path.
    QCoro::Task<QString> generateAllDatesMergedPdf(ProgressFn onProgress = {});

    // Text rules shared by the pages (public so views and tests use the same ones).
    static QString _formatAmount(std::optional<qint64> cents);
    static QString _formatDateForDisplay(const QDate &date);
    static QString _extractFlagReason(const std::optional<QString> &detailsJson);
    static QColor _getFlagColor(const QString &flagType);
    static QColor _getFlagColorLight(const QString &flagType);

    /// One line of an EOB's structured data; absent values are JSON null or missing keys.
    struct EobLine {
        std::optional<QString> payer;
        std::optional<QString> date;
        std::optional<qint64> allowed;
        std::optional<qint64> paid;
        std::optional<qint64> patientResponsibility;
    };
    /// The lines of the EOBs in table order. Bad data keeps the lines read before the fault
    /// and drops the rest of that EOB, with a warning in the debug log.
    static std::vector<EobLine> readEobLines(const std::vector<EobsLocalData> &eobs);

    /// "YYYY-MM-DD" (three integers joined by "-") to a calendar date; throws AppException otherwise.
    static QDate parseDateText(const QString &date);

private:
    using Block = ReportLayout::Block;
    using Cell = ReportLayout::Cell;
    struct PageNumber {
        int number = 1;
        int count = 1;
    };
    using ProviderLookup = QHash<qint64, std::optional<QString>>;

    void _buildPageForDate(QPainter &painter, const QString &date, const std::vector<BillsLocalData> &bills,
        const std::vector<EobsLocalData> &eobs, const std::vector<FlagsLocalData> &flags, PageNumber page);
    void _buildAllFlagsSummaryPage(QPainter &painter, const std::vector<FlagsLocalData> &flags,
        const ProviderLookup &allBills, int totalFlagCount, int pageIndex, int flagsPageCount, PageNumber page);

    Block _buildHeader(const QString &dateDisplay, qreal width) const;
    Block _buildHeaderForAllFlags(qreal width) const;
    Block _buildBillsTable(const std::vector<BillsLocalData> &bills, qreal width) const;
    Block _buildEobsTable(const std::vector<EobLine> &lines, qreal width) const;
    Block _buildFlagsTable(
        const std::vector<FlagsLocalData> &flags, const ProviderLookup &bills, qreal width, bool withTitle) const;
    Block _buildTotalsSection(
        const std::vector<BillsLocalData> &bills, const std::vector<FlagsLocalData> &flags, qreal width) const;
    Block _buildFooter(PageNumber page, qreal width) const;
    Cell _buildTableCell(
        const QString &text, bool isHeader, bool isBold, Qt::Alignment align, const QColor &textColor) const;

    Block headerBand(const QString &secondLine, qreal width) const;

    qreal pt(qreal points) const { return m_layout->pt(points); }

    AppDatabase &m_db;
    LocalVaultService m_vault;
    // The layout of the PDF being written, over its device; empty between generations.
    std::optional<ReportLayout> m_layout;
};
