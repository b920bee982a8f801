#include "services/documents/file_item_list_cache.h"

#include "database/daos/bills_dao.h"
#include "database/sql_connection.h"
#include "database/stored_path.h"
#include "services/documents/eob_item_store.h"
#include "services/documents/file_item_rows.h"

#include <QHash>
#include <QMutexLocker>

namespace {

std::optional<QString> lowered(const std::optional<QString> &text)
{
    return text ? std::optional<QString>(text->toLower()) : std::nullopt;
}

/// The fields BillsDao::matches reads, lower-cased once. Lower-casing is idempotent, so matching
/// this row gives the same answer as matching the stored one, without lower-casing the OCR text
/// on every search. The path is searched as stored, within the vault, as BillsDao::searchBills
/// does: the folders above the vault say nothing about one document.
BillsLocalData searchableForm(const QString &vaultRoot, const BillsLocalData &bill)
{
    BillsLocalData s;
    s.sourcePath = StoredPath::toStored(vaultRoot, bill.sourcePath).toLower();
    s.provider = lowered(bill.provider);
    s.description = lowered(bill.description);
    s.codes = lowered(bill.codes);
    s.amountCents = bill.amountCents;
    s.rawText = lowered(bill.rawText);
    return s;
}

bool containsIn(const std::optional<QString> &lowered, const QString &lowerQuery)
{
    return lowered && lowered->contains(lowerQuery);
}

/// BillsDao::matches on a row from searchableForm, without lower-casing its texts again.
bool matchesLowered(const BillsLocalData &s, const QString &lowerQuery)
{
    if (s.sourcePath.contains(lowerQuery) || containsIn(s.provider, lowerQuery) || containsIn(s.description, lowerQuery)
        || containsIn(s.codes, lowerQuery) || containsIn(s.rawText, lowerQuery))
        return true;
    if (!s.amountCents)
        return false;
    BillsLocalData amountOnly; // the amount forms are the DAO's own
    amountOnly.amountCents = s.amountCents;
    return BillsDao::matches(amountOnly, lowerQuery);
}

} // namespace

QList<FileItem> FileItemListCache::search(SqlConnection &conn, const QString &query)
{
    QMutexLocker lock(&m_mutex);
    refresh(conn);
    if (query.isEmpty())
        return m_items + m_eobItems;
    const QString lowerQuery = query.toLower();
    QList<FileItem> hits;
    for (size_t i = 0; i < m_searchable.size(); ++i)
        if (matchesLowered(m_searchable[i], lowerQuery))
            hits.append(m_items.at(qsizetype(i)));
    return hits + EobItemStore::matching(m_eobs, m_eobItems, query, conn.vaultRoot());
}

void FileItemListCache::refresh(SqlConnection &c)
{
    ChangeStamp stamp = ChangeStamp::read(c);
    if (m_readAt == stamp)
        return;

    std::vector<BillsLocalData> bills = Tables::selectBills(c);
    // Rows that are the same as last time keep their item, so each stored JSON is decoded once.
    QHash<qint64, qsizetype> previous;
    previous.reserve(qsizetype(m_bills.size()));
    for (size_t i = 0; i < m_bills.size(); ++i)
        previous.insert(m_bills[i].id, qsizetype(i));
    QList<FileItem> items;
    items.reserve(qsizetype(bills.size()));
    std::vector<BillsLocalData> searchable;
    searchable.reserve(bills.size());
    for (const BillsLocalData &bill : bills) {
        const auto it = previous.constFind(bill.id);
        if (it != previous.constEnd() && m_bills[size_t(*it)] == bill) {
            items.append(m_items.at(*it));
            searchable.push_back(m_searchable[size_t(*it)]);
        } else {
            items.append(FileItemRows::itemFromBill(bill));
            searchable.push_back(searchableForm(c.vaultRoot(), bill));
        }
    }
    m_bills = std::move(bills);
    m_items = std::move(items);
    m_searchable = std::move(searchable);
    EobItemStore::refresh(c, m_eobs, m_eobItems);
    m_readAt = std::move(stamp);
}
