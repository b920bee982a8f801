/*
 * Keeps the My items list and its state: reload reads the matching documents from FileItemService,
 * keeps the raw search result and the batch-aware list, and applyFilters derives displayedItems
 * from them through the focus, the chosen upload days and the sort key. Every setter ends in
 * applyFilters, so displayedItems always follows the current settings without another store read.
 * deleteItem, changeKind, countView, find and batchFiles only go to the store and leave the list
 * as it is, so a caller that wants the change shown reloads afterwards. Overlapping reloads are
 * told apart by a ticket, and only the newest one writes its result.
 */
#include "services/documents/my_items_controller.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/documents/batch_membership.h"
#include "services/documents/file_item_service.h"
#include "services/parsing/document_kind_service.h"

#include <QFileInfo>

#include <algorithm>

MyItemsController::MyItemsController(FileItemService &fileItems, std::function<bool()> inUse)
    : m_fileItems(fileItems), m_inUse(std::move(inUse))
{
}

QCoro::Task<MyItemsController::Reload> MyItemsController::reload(QString query)
{
    // Each reload takes the next ticket; stillWanted compares it after every wait, so an older
    // reload that finishes late sees a newer number and drops its result.
    const quint64 ticket = ++m_reloadTicket;
    // The screen may have gone meanwhile, and its owner's store with it; or a later reload
    // started, whose result is the one to show.
    const auto stillWanted = [this, ticket] { return inUse() && ticket == m_reloadTicket; };
    QString error;
    try {
        auto search = m_fileItems.searchItems(query);
        const QList<FileItem> items = co_await search;
        if (!stillWanted())
            co_return Reload::Abandoned;
        // Membership is judged against every document: a batch document the search does not match
        // still stands for its members.
        QList<FileItem> all = items;
        // With an empty query the first search already returned every document, so the second read
        // is skipped and `all` is the same list.
        if (!query.isEmpty()) {
            auto everything = m_fileItems.searchItems(QString());
            all = co_await everything;
        }
        if (!stillWanted())
            co_return Reload::Abandoned;
        m_allItems = BatchMembership::visibleItems(items, all);
        // The unfiltered search result, batch members included, is kept apart from m_allItems so
        // that focusedItems can pick out members by id.
        m_searchedItems = items;
        applyFilters();
        co_return Reload::Loaded;
    } catch (...) {
        // The message is taken inside the handler, where std::current_exception still refers to
        // the thrown exception; logging and clearing follow after it.
        error = exceptionDisplayText(std::current_exception());
    }
    DebugLog::write(QStringLiteral("Error loading items: ") + error);
    // A failed reload that has been overtaken returns without clearing, so it cannot wipe the list
    // a newer reload has already filled.
    if (!stillWanted())
        co_return Reload::Abandoned;
    // Only the lists are emptied; the sort key, the days and the focus stay set for the next
    // reload.
    clear();
    co_return Reload::Failed;
}

void MyItemsController::clear()
{
    m_allItems.clear();
    m_searchedItems.clear();
    m_displayedItems.clear();
}

void MyItemsController::setSortKey(const QString &sortKey)
{
    m_sortKey = sortKey;
    applyFilters();
}

void MyItemsController::setFilterDates(const QSet<QDate> &days)
{
    m_filterDates = days;
    applyFilters();
}

void MyItemsController::setFocus(const QString &label, const QSet<QString> &ids)
{
    m_focusLabel = label;
    m_focusIds = ids;
    applyFilters();
}

bool MyItemsController::clearFocus()
{
    // Without a focus nothing changes and displayedItems is not worked out again.
    if (!m_focusLabel)
        return false;
    m_focusLabel.reset();
    m_focusIds.clear();
    applyFilters();
    return true;
}

QList<FileItem> MyItemsController::focusedItems() const
{
    if (!m_focusLabel)
        return m_allItems;
    // The documents a figure counted, each on its own card: a member of a batch shows itself
    // (so that "4 fields to review" opens the 4 documents to correct, not their batches).
    QList<FileItem> kept;
    // Kept in search order; the sort in applyFilters orders them afterwards.
    for (const FileItem &item : m_searchedItems) {
        if (m_focusIds.contains(item.id()))
            kept.append(item);
    }
    return kept;
}

void MyItemsController::applyFilters()
{
    // Start and end are reset as well, so they never report the range of an earlier day filter.
    if (m_filterDates.isEmpty()) {
        m_filterStart.reset();
        m_filterEnd.reset();
        m_displayedItems = FileItemService::sortItems(focusedItems(), m_sortKey);
        return;
    }
    // Sorting makes start and end the earliest and latest chosen day: for {Mar 9, Mar 1, Mar 5}
    // they are Mar 1 and Mar 9, yet a document uploaded on Mar 3 is still left out.
    QList<QDate> days(m_filterDates.begin(), m_filterDates.end());
    std::sort(days.begin(), days.end());
    m_filterStart = days.first();
    m_filterEnd = days.last();
    // Membership of the chosen days, not the span between the first and the last.
    QList<FileItem> kept;
    for (const FileItem &item : focusedItems()) {
        // The upload time is turned into local time before its day is taken, because the chosen
        // days are local days.
        if (m_filterDates.contains(item.uploadDate().toLocalTime().date()))
            kept.append(item);
    }
    m_displayedItems = FileItemService::sortItems(kept, m_sortKey);
}

QCoro::Task<bool> MyItemsController::deleteItem(FileItem item)
{
    // The store outlives the list: after a wait only the store is used.
    FileItemService &files = m_fileItems;
    if (!item.isBatch()) {
        auto removing = files.removeItem(item.id());
        co_return co_await removing;
    }
    int removed = 0;
    // Members go first and the batch last. A member that is already gone counts as not removed,
    // but the loop goes on; an exception from the store stops it with the earlier removals already
    // done.
    const QStringList members = *item.batchFileIds();
    for (const QString &id : members) {
        auto removing = files.removeItem(id);
        removed += (co_await removing) ? 1 : 0;
    }
    auto removingBatch = files.removeItem(item.id());
    const bool batchRemoved = co_await removingBatch;
    // For example, three members of which two were removed, plus a removed batch, give false.
    co_return batchRemoved &&removed == members.size();
}

QCoro::Task<std::optional<FileItem>> MyItemsController::changeKind(FileItem item, DocumentKind kind)
{
    DocumentKindService kinds(m_fileItems);
    auto changing = kinds.changeItemKind(item.id(), kind);
    co_return co_await changing;
}

QCoro::Task<MyItemsController::BatchFiles> MyItemsController::batchFiles(FileItem batch)
{
    FileItemService &files = m_fileItems;
    BatchFiles found;
    // The batch must have its member ids. A member that is not stored, whose file is not on disk,
    // or whose lookup throws adds one to notFound, and the loop goes on with the rest.
    for (const QString &id : *batch.batchFileIds()) {
        try {
            auto lookup = files.getItemById(id);
            const std::optional<FileItem> member = co_await lookup;
            if (!member) {
                DebugLog::write(QStringLiteral("⚠️ Batch file item not found: ") + id);
                ++found.notFound;
            } else if (!QFileInfo::exists(member->path())) {
                DebugLog::write(QStringLiteral("⚠️ Batch file does not exist: ") + member->path());
                ++found.notFound;
            } else {
                found.files.append(member->path());
            }
        } catch (...) {
            DebugLog::write(QStringLiteral("❌ Error loading batch file ") + id + QStringLiteral(": ")
                + exceptionMessage(std::current_exception()));
            ++found.notFound;
        }
    }
    co_return found;
}

QCoro::Task<void> MyItemsController::countView(FileItem item)
{
    try {
        auto counting = m_fileItems.incrementViews(item.id());
        co_await counting;
    } catch (...) {
        DebugLog::write(
            QStringLiteral("⚠️ Could not count the view: ") + exceptionMessage(std::current_exception()));
    }
}

QCoro::Task<std::optional<FileItem>> MyItemsController::find(QString id)
{
    auto lookup = m_fileItems.getItemById(id);
    co_return co_await lookup;
}

// Uses the same keys and the same fallback as the sort, so an unknown key is labelled like the
// order it actually gets.
QString MyItemsController::sortLabel(const QString &sortKey)
{
    if (sortKey == QLatin1String("views_desc"))
        return QStringLiteral("Views (Most Viewed)");
    if (sortKey == QLatin1String("upload_date_asc") || sortKey == QLatin1String("date_asc"))
        return QStringLiteral("Upload Date (Oldest First)");
    if (sortKey == QLatin1String("service_date_desc"))
        return QStringLiteral("Service Date (Newest First)");
    if (sortKey == QLatin1String("service_date_asc"))
        return QStringLiteral("Service Date (Oldest First)");
    return QStringLiteral("Upload Date (Newest First)");
}
