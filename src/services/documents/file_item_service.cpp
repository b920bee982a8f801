/*
 * Saves, updates, reads, searches and removes the list's documents, both bills and explanations of
 * benefits, with all database work running through AppDatabase's run or transaction. The id
 * decides the table: ids carrying the EobItemStore prefix go to eobs_local, and plain decimal ids
 * go to bills. Each coroutine builds its QFuture before awaiting it, and searches share one list
 * cache held through a shared pointer. Each coroutine here except removeEob first calls
 * requireDatabase.
 */
#include "services/documents/file_item_service.h"

#include "database/daos/visits_dao.h"
#include "services/documents/file_item_list_cache.h"
#include "services/documents/file_item_rows.h"
#include "services/documents/file_item_sorter.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "database/daos/flags_dao.h"
#include "database/sql_connection.h"
#include "services/documents/eob_item_store.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

/// A bill id given as text: an optional sign and decimal digits, nothing else.
std::optional<qint64> parseWholeNumber(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // The trimmed-size comparison rejects any id with leading or trailing whitespace, such as "
    // 12", whatever toLongLong makes of it; the empty check rejects "".
    if (!ok || text.isEmpty() || text.trimmed().size() != text.size())
        return std::nullopt;
    return value;
}

QString displayText(const std::exception_ptr &error)
{
    return exceptionDisplayText(error);
}

} // namespace

FileItemService::FileItemService(AppDatabase &db) : FileItemService(&db)
{
}

// Without a database the DAOs stay null, and requireDatabase stops every coroutine that would use
// them.
FileItemService::FileItemService(AppDatabase *db) : m_db(db), m_listCache(std::make_shared<FileItemListCache>())
{
    if (m_db) {
        m_billsDao = std::make_unique<BillsDao>(*m_db);
        m_flagsDao = std::make_unique<FlagsDao>(*m_db);
    }
}

FileItemService::~FileItemService() = default;

QString FileItemService::visitKey(const QDate &serviceDate)
{
    return FileItemRows::visitKey(serviceDate);
}

BillsLocalCompanion FileItemService::billFromItem(const FileItem &item)
{
    return FileItemRows::billFromItem(item);
}

FileItem FileItemService::itemFromBill(const BillsLocalData &bill)
{
    return FileItemRows::itemFromBill(bill);
}

QList<FileItem> FileItemService::sortItems(const QList<FileItem> &items, const QString &sortKey)
{
    return FileItemSorter::sorted(items, sortKey);
}

QString FileItemService::upsertVisit(SqlConnection &conn, const FileItem &item)
{
    const QString key = visitKey(item.serviceDate());
    VisitsDao::upsert(conn, key, item.parsed() ? item.parsed()->description() : std::nullopt);
    return key;
}

void FileItemService::requireDatabase() const
{
    if (!m_db)
        throw AppException(QStringLiteral("The database is not available"));
}

QCoro::Task<FileItem> FileItemService::addItem(FileItem item)
{
    requireDatabase();
    try {
        // The future is made outside the co_await: g++ 12 destroys temporaries of a co_await
        // expression twice.
        QFuture<qint64> saved = m_db->transaction([item, row = billFromItem(item)](SqlConnection &c) {
            try {
                // The visit upsert and the insert run in the same transaction, so a thrown insert
                // takes the visit change with it.
                const QString key = upsertVisit(c, item);
                if (item.isEob()) {
                    const qint64 eobId = Tables::insertEob(c, EobItemStore::eobFromItem(item));
                    DebugLog::write(QStringLiteral("✅ EOB saved to database with ID: ") + QString::number(eobId)
                        + QStringLiteral(", linked to visit ") + key);
                    return eobId;
                }
                const qint64 newId = Tables::insertBill(c, row);
                DebugLog::write(QStringLiteral("✅ Bill saved to database with ID: ") + QString::number(newId)
                    + QStringLiteral(", linked to visit ") + key);
                return newId;
            } catch (...) {
                DebugLog::write(
                    QStringLiteral("❌ Transaction rollback in addItem(): ") + displayText(std::current_exception()));
                DebugLog::write(QStringLiteral("Stack trace: FileItemService::addItem <- AppDatabase::transaction"));
                // Rethrowing fails the transaction; the outer catch logs the error a second time
                // before passing it on.
                throw;
            }
        });
        const qint64 id = co_await saved;
        FileItem::Changes changes;
        // The returned copy carries the new row id in its table's form: the prefixed EOB id or the
        // plain decimal bill id.
        changes.id = item.isEob() ? EobItemStore::itemId(id) : QString::number(id);
        co_return item.copyWith(changes);
    } catch (...) {
        DebugLog::write(QStringLiteral("❌ Error saving bill to database: ") + displayText(std::current_exception()));
        DebugLog::write(QStringLiteral("Stack trace: FileItemService::addItem"));
        throw;
    }
}

QCoro::Task<void> FileItemService::updateItem(FileItem item)
{
    requireDatabase();
    // For EOB ids the eobs_local row is rewritten; a missing row is left alone and no visit is
    // upserted.
    if (const std::optional<qint64> eobId = EobItemStore::eobIdOf(item.id())) {
        QFuture<void> updatedEob = m_db->transaction([item, eobId = *eobId](SqlConnection &c) {
            if (!EobsDao::exists(c, eobId))
                return;
            const QString key = upsertVisit(c, item);
            EobItemStore::update(c, eobId, item);
            DebugLog::write(QStringLiteral("✅ EOB updated with ID: ") + QString::number(eobId)
                + QStringLiteral(", linked to visit ") + key);
        });
        co_await updatedEob;
        co_return;
    }
    const std::optional<qint64> id = parseWholeNumber(item.id());
    // Ids that are neither EOB ids nor plain decimal numbers are ignored without error.
    if (!id)
        co_return;
    // The columns BillsDao::updateBill writes; batch columns and the upload time stay as stored.
    const BillsLocalCompanion full = billFromItem(item);
    BillsLocalCompanion row;
    row.visitDateFull = full.visitDateFull;
    row.provider = full.provider;
    row.amountCents = full.amountCents;
    row.codeType = full.codeType;
    row.codes = full.codes;
    row.description = full.description;
    row.sourcePath = full.sourcePath;
    row.rawText = full.rawText;
    row.parsedFieldsJson = full.parsedFieldsJson;
    row.views = full.views;
    row.amountDueCents = full.amountDueCents;
    QFuture<void> updated = m_db->transaction([item, row = std::move(row), billId = *id](SqlConnection &c) {
        // A bill that no longer exists is skipped silently, so no visit is upserted for it.
        if (!BillsDao::exists(c, billId))
            return;
        try {
            const QString key = upsertVisit(c, item);
            Tables::updateBill(c, billId, row);
            DebugLog::write(QStringLiteral("✅ Bill updated with ID: ") + QString::number(billId)
                + QStringLiteral(", linked to visit ") + key);
        } catch (...) {
            DebugLog::write(
                QStringLiteral("❌ Transaction rollback in updateItem(): ") + displayText(std::current_exception()));
            DebugLog::write(QStringLiteral("Stack trace: FileItemService::updateItem <- AppDatabase::transaction"));
            throw;
        }
    });
    co_await updated;
}

QCoro::Task<std::optional<FileItem>> FileItemService::getItemById(QString id)
{
    requireDatabase();
    if (const std::optional<qint64> eobId = EobItemStore::eobIdOf(id)) {
        QFuture<std::optional<FileItem>> eob
            = m_db->run([eobId = *eobId](SqlConnection &c) { return EobItemStore::find(c, eobId); });
        co_return co_await eob;
    }
    const std::optional<qint64> billId = parseWholeNumber(id);
    // Ids that fail both parses return none without touching the database.
    if (!billId)
        co_return std::nullopt;
    QFuture<std::optional<FileItem>> found = m_db->run([billId = *billId](SqlConnection &c) -> std::optional<FileItem> {
        const auto rows = Tables::selectBills(c, QStringLiteral("\"id\" = ?"), {billId});
        if (rows.empty())
            return std::nullopt;
        return itemFromBill(rows.front());
    });
    co_return co_await found;
}

QCoro::Task<QList<FileItem>> FileItemService::searchItems(QString query)
{
    requireDatabase();
    // Reading, matching and turning rows into items all happen in one trip to the worker.
    QFuture<QList<FileItem>> found
        = m_db->run([cache = m_listCache, query](SqlConnection &c) { return cache->search(c, query); });
    co_return co_await found;
}

QCoro::Task<void> FileItemService::incrementViews(QString id)
{
    requireDatabase();
    // Only bills count views; EOB ids fail the decimal parse and return here.
    const std::optional<qint64> billId = parseWholeNumber(id);
    if (!billId)
        co_return;
    co_await m_billsDao->incrementViews(*billId);
}

QCoro::Task<bool> FileItemService::removeItem(QString id)
{
    requireDatabase();
    // EOB ids go to removeEob, which deletes their file and row but touches no flags.
    if (EobItemStore::eobIdOf(id)) {
        auto removing = removeEob(id);
        co_return co_await removing;
    }
    const std::optional<qint64> billId = parseWholeNumber(id);
    if (!billId)
        co_return false;
    const std::optional<BillsLocalData> bill = co_await m_billsDao->getBillById(*billId);
    if (!bill)
        co_return false;

    const QString &path = bill->sourcePath;
    if (path.startsWith(QLatin1String("batch://"))) {
        // Members' files go with their own items.
        DebugLog::write(QStringLiteral("ℹ️ Skipping file deletion for virtual batch path: ") + path);
    } else {
        QFile file(path);
        // A missing file is not an error, and a failed removal is only logged; the database rows
        // are deleted either way.
        if (file.exists()) {
            if (file.remove())
                DebugLog::write(QStringLiteral("✅ Deleted file: ") + path);
            else
                DebugLog::write(QStringLiteral("⚠️ Error deleting file: ") + file.errorString()
                    + QStringLiteral(", path = '") + path + QLatin1Char('\''));
        }
    }

    // The bill's flags are deleted before the bill row itself.
    const qint64 flags = co_await m_flagsDao->deleteFlagsForBill(*billId);
    if (flags > 0)
        DebugLog::write(QStringLiteral("✅ Deleted ") + QString::number(flags)
            + QStringLiteral(" associated flag(s) for bill ID: ") + QString::number(*billId));
    co_await m_billsDao->deleteBill(*billId);
    DebugLog::write(QStringLiteral("✅ Deleted bill from database with ID: ") + QString::number(*billId));
    co_return true;
}

QCoro::Task<void> FileItemService::discardItem(FileItem item)
{
    requireDatabase();
    // removeItem's result is ignored: the visit for the item's service date is settled whether or
    // not anything was removed.
    auto removing = removeItem(item.id());
    co_await removing;
    QFuture<bool> settling = m_db->transaction(
        [key = visitKey(item.serviceDate())](SqlConnection &c) { return VisitsDao::settleAfterRemoval(c, key); });
    co_await settling;
}

QCoro::Task<bool> FileItemService::removeEob(QString id)
{
    // The id must be one eobIdOf accepts; removeItem checks this before it calls here.
    const qint64 eobId = *EobItemStore::eobIdOf(id);
    QFuture<std::optional<FileItem>> finding
        = m_db->run([eobId](SqlConnection &c) { return EobItemStore::find(c, eobId); });
    const std::optional<FileItem> eob = co_await finding;
    if (!eob)
        co_return false;
    QFile file(eob->path());
    if (file.exists()) {
        if (file.remove())
            DebugLog::write(QStringLiteral("✅ Deleted file: ") + eob->path());
        else
            DebugLog::write(QStringLiteral("⚠️ Error deleting file: ") + file.errorString()
                + QStringLiteral(", path = '") + eob->path() + QLatin1Char('\''));
    }
    // A local EobsDao is made for each call, since the service keeps DAOs only for bills and
    // flags.
    EobsDao eobs(*m_db);
    auto deleting = eobs.deleteEob(eobId);
    co_await deleting;
    DebugLog::write(QStringLiteral("✅ Deleted EOB from database with ID: ") + QString::number(eobId));
    co_return true;
}
