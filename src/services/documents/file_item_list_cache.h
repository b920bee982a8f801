#pragma once

#include "database/change_stamp.h"
#include "database/tables.h"
#include "models/file_item.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>
#include <vector>

class SqlConnection;

/// Every bill as last read, with its item at the same index, read again only after the database
/// changed: repeated searches of the document list cost no decryption and no JSON decoding.
/// Used on the database worker; one search at a time.
class FileItemListCache {
public:
    /// The items of the bills matching the query (as BillsDao::matches), in store order, then the
    /// matching explanations of benefits; all of them for an empty query.
    QList<FileItem> search(SqlConnection &conn, const QString &query);

private:
    void refresh(SqlConnection &conn);

    QMutex m_mutex;
    std::optional<ChangeStamp> m_readAt; // none before the first read
    std::vector<BillsLocalData> m_bills;
    QList<FileItem> m_items;
    std::vector<BillsLocalData> m_searchable; // lower-cased searched fields, same index
    std::vector<EobsLocalData> m_eobs; // explanations of benefits, listed after the bills
    QList<FileItem> m_eobItems;
};
