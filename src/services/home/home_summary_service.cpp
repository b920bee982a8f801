/*
 * Builds the dashboard home's summary from the figures the store counts, and lists the documents
 * behind one figure as My items ids. load and itemIds first check that a database was given, then
 * await a HomeDao query. load passes the figures to summarise, which does no I/O: it orders
 * findings by the flag type table and by severity rank, totals them per severity, and turns recent
 * documents into list items. Both itemIds and summarise build item ids the same way:
 * EobItemStore::itemId for an EOB and the plain number for a bill.
 */
#include "services/home/home_summary_service.h"

#include "base/app_exception.h"
#include "database/daos/home_dao.h"
#include "services/documents/eob_item_store.h"

#include <algorithm>

namespace {

// Critical ranks 0, Warning 1 and Moderate 2. Every other text, the empty one included, ranks 3.
// For example "Info" is not in the list, so indexOf gives -1 and the rank is 3, which ties it with
// every other unlisted severity.
int severityRank(const QString &severity)
{
    static const QStringList order {QStringLiteral("Critical"), QStringLiteral("Warning"), QStringLiteral("Moderate")};
    const qsizetype i = order.indexOf(severity);
    return i < 0 ? int(order.size()) : int(i);
}

} // namespace

// Without a database m_dao stays null, and requireDatabase turns each later call into an
// AppException instead of a null dereference.
HomeSummaryService::HomeSummaryService(AppDatabase *db) : m_dao(db ? std::make_unique<HomeDao>(*db) : nullptr)
{
}

HomeSummaryService::~HomeSummaryService() = default;

void HomeSummaryService::requireDatabase() const
{
    if (!m_dao)
        throw AppException(QStringLiteral("The database is not open"));
}

QCoro::Task<HomeSummary> HomeSummaryService::load()
{
    requireDatabase();
    auto reading = m_dao->readFigures();
    HomeFigures figures = co_await reading;
    // The figures are moved into summarise, which keeps them in the summary it returns.
    co_return summarise(std::move(figures));
}

QCoro::Task<QSet<QString>> HomeSummaryService::itemIds(HomeFocus focus)
{
    requireDatabase();
    std::vector<qint64> rows;
    // Bills and EOBs share one query and are told apart by its flag. A focus not listed here
    // leaves rows empty, so the result is an empty set.
    switch (focus) {
    case HomeFocus::bills:
    case HomeFocus::eobs: {
        auto reading = m_dao->documentIds(focus == HomeFocus::eobs);
        rows = co_await reading;
        break;
    }
    case HomeFocus::billsWithoutEob: {
        auto reading = m_dao->billIdsWithoutEob();
        rows = co_await reading;
        break;
    }
    case HomeFocus::billsNeedingReview: {
        auto reading = m_dao->billIdsNeedingReview();
        rows = co_await reading;
        break;
    }
    }
    QSet<QString> out;
    out.reserve(qsizetype(rows.size()));
    for (qint64 id : rows)
        out.insert(focus == HomeFocus::eobs ? EobItemStore::itemId(id) : QString::number(id));
    co_return out;
}

HomeSummary HomeSummaryService::summarise(HomeFigures figures)
{
    HomeSummary s;
    // The table decides the order, so that types added to it appear without a change here.
    for (const FlagTypeInfo &info : FlagTypeTable::known()) {
        for (const auto &[type, count] : figures.flagCounts) {
            if (type == info.type && count > 0)
                s.findings.push_back({info, count});
        }
    }
    for (const auto &[type, count] : figures.flagCounts) {
        // Types the table does not know follow, in the order flagCounts yields them; zero or
        // negative counts are left out.
        if (count > 0 && !FlagTypeTable::find(type).known)
            s.findings.push_back({FlagTypeTable::find(type), count});
    }
    // The gravest first, so that what deserves the first call leads; the table's order within.
    std::stable_sort(
        s.findings.begin(), s.findings.end(), [](const HomeSummary::Finding &a, const HomeSummary::Finding &b) {
            // Because the sort is stable, the table's order survives within one rank. A table
            // listing A (Warning) before B (Critical) gives B, then A.
            return severityRank(a.type.severity) < severityRank(b.type.severity);
        });
    for (const HomeSummary::Finding &f : s.findings) {
        // Suppose findings are Critical 2, Warning 3 and Critical 1. The total is 6 and the
        // severities are Critical 3 and Warning 3, each severity being found by a linear search
        // and created on first sight.
        s.totalFindings += f.count;
        auto it = std::find_if(s.severities.begin(), s.severities.end(),
            [&](const HomeSummary::SeverityCount &c) { return c.severity == f.type.severity; });
        if (it == s.severities.end())
            s.severities.push_back({f.type.severity, f.count});
        else
            it->count += f.count;
    }
    std::stable_sort(s.severities.begin(), s.severities.end(),
        [](const HomeSummary::SeverityCount &a, const HomeSummary::SeverityCount &b) {
            // Same rank rule; being stable, severities ranked 3 keep the order in which they first
            // appeared.
            return severityRank(a.severity) < severityRank(b.severity);
        });
    // Recent documents keep the store's order; the name is taken from the stored path.
    for (const HomeFigures::RecentDocument &d : figures.recent) {
        s.recent.push_back({d.eob ? EobItemStore::itemId(d.id) : QString::number(d.id),
            FileItem::nameFromStoredPath(d.sourcePath), d.eob ? DocumentKind::Eob : DocumentKind::Bill, d.importedAt});
    }
    // Moved last, because the loops above still read flagCounts and recent.
    s.figures = std::move(figures);
    return s;
}
