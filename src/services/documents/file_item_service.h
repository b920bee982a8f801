#pragma once

#include "database/sql_value.h"
#include "database/tables.h"
#include "models/file_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class BillsDao;
class FileItemListCache;
class FlagsDao;
class SqlConnection;

/// The dashboard's view of the store: bill rows (and explanations of benefits, see EobItemStore)
/// as FileItems and back, with the visit table kept in step. Writes touching a document and its
/// visit run in one transaction. An item's kind decides its table: addItem, updateItem,
/// getItemById and removeItem take EOB items ("eob-" ids) as well; searchItems lists them after
/// the bills.
class FileItemService {
public:
    /// A service over the given database.
    explicit FileItemService(AppDatabase &db);
    /// A service over the given database; without one, every operation fails with AppException.
    explicit FileItemService(AppDatabase *db);
    ~FileItemService();
    FileItemService(const FileItemService &) = delete;
    FileItemService &operator=(const FileItemService &) = delete;

    /// Upserts the visit and inserts the bill atomically; returns the item with its new bill id.
    /// Store failures are logged and rethrown.
    QCoro::Task<FileItem> addItem(FileItem item);
    /// Upserts the visit of the item's service date and rewrites the bill atomically. Does nothing
    /// when the id is not a number or names no bill. Store failures are logged and rethrown.
    QCoro::Task<void> updateItem(FileItem item);
    QCoro::Task<std::optional<FileItem>> getItemById(QString id);
    /// The items of the bills matching the query (BillsDao::searchBills), in store order. The
    /// rows and their items are kept between calls and read again only after the database
    /// changed, so repeated searches cost no decryption and no JSON decoding.
    QCoro::Task<QList<FileItem>> searchItems(QString query);
    QCoro::Task<void> incrementViews(QString id);
    /// Deletes the stored file, then the bill's flags, then the bill (an EOB item: its file and
    /// its row). False when the id names no document.
    QCoro::Task<bool> removeItem(QString id);
    /// Takes back a document the user chose not to add: removeItem, then the visit it was filed
    /// under goes too when no other document is filed there (otherwise it is labelled after the
    /// documents left).
    QCoro::Task<void> discardItem(FileItem item);

    /// A sorted copy of the items: "views_desc", "upload_date_desc"/"date_desc",
    /// "upload_date_asc"/"date_asc", "service_date_desc", "service_date_asc"; any other key
    /// sorts like "upload_date_desc".
    static QList<FileItem> sortItems(const QList<FileItem> &items, const QString &sortKey);

    /// YYYY-MM-DD of the service date: the visit a bill belongs to.
    static QString visitKey(const QDate &serviceDate);
    /// The insert row for an item (the id is left to the store).
    static BillsLocalCompanion billFromItem(const FileItem &item);
    /// The item a stored bill stands for. Malformed stored JSON leaves the affected field empty;
    /// a malformed service date falls back to the upload time's day.
    static FileItem itemFromBill(const BillsLocalData &bill);

private:
    friend class DocumentKindService; // stores a document as the other kind with the same visit rules

    QCoro::Task<bool> removeEob(QString id);
    /// Throws AppException when the service was made without a database.
    void requireDatabase() const;
    /// Creates or relabels the visit of the item's service date; returns its key.
    static QString upsertVisit(SqlConnection &conn, const FileItem &item);

    AppDatabase *m_db = nullptr;
    std::unique_ptr<BillsDao> m_billsDao;
    std::unique_ptr<FlagsDao> m_flagsDao;
    std::shared_ptr<FileItemListCache> m_listCache;
};
