/*
 * Stores documents in the local database and reads them back: bills go to bills_local through
 * billFromItem and itemFromBill, explanations of benefits go through EobItemStore, and every add
 * or update also creates or refreshes the visit row of the item's service date. Ids tell the two
 * apart: an id EobItemStore::eobIdOf recognises is an EOB, a plain whole number is a bill. The
 * database methods call _ensureInitialized first, which binds the database and DAOs on first use.
 * searchItems works from a shared list cache rebuilt only when the database's change counters
 * move, and sortItems orders a list with one key computed per item.
 */
#include "services/file_item_service.h"

#include "database/app_database.h"
#include "database/daos/bills_dao.h"
#include "database/daos/flags_dao.h"
#include "database/sql_connection.h"
#include "services/eob_item_store.h"
#include "base/app_exception.h"
#include "base/debug_log.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using Json = nlohmann::json;

/// A bill id given as text: an optional sign and decimal digits, nothing else.
std::optional<qint64> parseWholeNumber(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // The trimmed-size check rejects text with surrounding whitespace such as " 12", and an empty
    // text is rejected as well.
    if (!ok || text.isEmpty() || text.trimmed().size() != text.size())
        return std::nullopt;
    return value;
}

/// "2024-03-07" -> that local date. Out-of-range months and days roll over into the next ones
/// (2024-13-01 is 2025-01-01) so that any three whole numbers give a real date.
std::optional<QDate> parseVisitDate(const QString &text)
{
    int parts[3];
    int count = 0;
    // Only the first three pieces are read, so "2024-03-07-x" still gives 2024-03-07; a piece
    // among them that is not a whole number or leaves int range gives none.
    for (const QStringView piece : QStringView(text).tokenize(u'-')) {
        if (count == 3)
            break; // later pieces are not read
        const auto n = parseWholeNumber(piece);
        if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
            return std::nullopt;
        parts[count++] = int(*n);
    }
    if (count < 3)
        return std::nullopt;
    // Years below 1 move down by one, the inverse of visitKey: 0 reads as QDate year -1 and -1 as
    // -2.
    const int year = parts[0] > 0 ? parts[0] : parts[0] - 1; // QDate has no year 0
    // Example: 2024-02-30 is 2024-01-01 plus one month plus 29 days, which is 2024-03-01; month 0
    // steps back to the December before.
    const QDate date = QDate(year, 1, 1).addMonths(parts[1] - 1).addDays(qint64(parts[2]) - 1);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<ParsedFields> decodeParsed(const std::optional<QString> &json)
{
    if (!json)
        return std::nullopt;
    // Stored JSON that does not read leaves the item without parsed fields instead of failing the
    // whole read.
    try {
        return ParsedFields::fromJsonText(*json);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QStringList> decodeBatchFileIds(const std::optional<QString> &json)
{
    if (!json)
        return std::nullopt;
    const QByteArray utf8 = json->toUtf8();
    // With exceptions off, bad text parses to a discarded value, which is not an array, so
    // malformed JSON gives none.
    const Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_array())
        return std::nullopt;
    QStringList ids;
    ids.reserve(qsizetype(value.size()));
    // A non-string element is kept as its compact JSON text, e.g. 42 becomes "42", so each element
    // yields one id.
    for (const Json &e : value)
        ids.append(e.is_string() ? QString::fromStdString(e.get_ref<const std::string &>())
                                 : QString::fromStdString(e.dump(-1, ' ', false, Json::error_handler_t::replace)));
    return ids;
}

QString displayText(const std::exception_ptr &error) { return exceptionDisplayText(error); }

std::optional<QString> lowered(const std::optional<QString> &text)
{
    return text ? std::optional<QString>(text->toLower()) : std::nullopt;
}

/// The fields BillsDao::matches reads, lower-cased once. Lower-casing is idempotent, so matching
/// this row gives the same answer as matching the stored one, without lower-casing the OCR text
/// on every search.
BillsLocalData searchableForm(const BillsLocalData &bill)
{
    // Only the fields the match reads are filled; the rest stay default.
    BillsLocalData s;
    s.sourcePath = bill.sourcePath.toLower();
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
    // Only the amount is set, so the DAO's check adds just its amount forms; the texts were
    // checked above and stay empty here.
    BillsLocalData amountOnly; // the amount forms are the DAO's own
    amountOnly.amountCents = s.amountCents;
    return BillsDao::matches(amountOnly, lowerQuery);
}

/// Milliseconds since 1970 of an upload time. Converting a local time asks the C library, which
/// looks at the system's zone file on every call; within one local day without an offset change
/// the offset is taken once per day instead.
class InstantKeys {
public:
    qint64 key(const QDateTime &dt)
    {
        // Invalid times get the lowest key, so they sort last when newest-first and first when
        // oldest-first.
        if (!dt.isValid())
            return std::numeric_limits<qint64>::min();
        // Times given in UTC or with an offset convert without a zone lookup.
        if (dt.timeSpec() != Qt::LocalTime)
            return dt.toMSecsSinceEpoch();
        const QDate day = dt.date();
        // Keyed by Julian day, so each day's offset, or the lack of a steady one, is worked out
        // once per InstantKeys.
        auto it = m_dayOffsets.constFind(day.toJulianDay());
        if (it == m_dayOffsets.constEnd())
            it = m_dayOffsets.insert(day.toJulianDay(), steadyOffset(day));
        // A day with a zone change or a missing moment falls back to Qt's own conversion for each
        // time.
        if (!*it)
            return dt.toMSecsSinceEpoch();
        return wallClock(day, dt.time()) - **it;
    }

private:
    static qint64 wallClock(const QDate &day, const QTime &time)
    {
        return day.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
    }
    /// The local offset of a day (ms), or none when it differs between the day's first and last
    /// moment (a zone change that day) or a moment of the day does not exist.
    static std::optional<qint64> steadyOffset(const QDate &day)
    {
        const QTime first(0, 0), last(23, 59, 59, 999);
        const QDateTime a(day, first, Qt::LocalTime), b(day, last, Qt::LocalTime);
        // A moment Qt had to shift because it does not exist locally shows up as a changed time
        // and rules the day out.
        if (!a.isValid() || !b.isValid() || a.time() != first || b.time() != last)
            return std::nullopt;
        // This offset also holds wallClock's Julian-day base (1970-01-01 is Julian day 2440588),
        // so subtracting it from a wall clock gives milliseconds since 1970 directly.
        const qint64 offsetA = wallClock(day, first) - a.toMSecsSinceEpoch();
        const qint64 offsetB = wallClock(day, last) - b.toMSecsSinceEpoch();
        if (offsetA != offsetB)
            return std::nullopt;
        return offsetA;
    }
    // Per Julian day: the combined offset, or none when Qt's conversion must be used.
    QHash<qint64, std::optional<qint64>> m_dayOffsets;
};

} // namespace

FileItemService &FileItemService::instance()
{
    // The shared instance starts with no database; _ensureInitialized binds
    // AppDatabase::instance() on first use, so the service can exist before the database does.
    static FileItemService service(static_cast<AppDatabase *>(nullptr));
    return service;
}

FileItemService::FileItemService(AppDatabase &db) : FileItemService(&db) {}

// The list cache is held by shared pointer so that searchItems' worker lambda keeps it alive and
// every search shares it.
FileItemService::FileItemService(AppDatabase *db) : m_db(db), m_listCache(std::make_shared<ListCache>()) {}

FileItemService::~FileItemService() = default;

void FileItemService::_ensureInitialized()
{
    // The DAOs are made once, on the database given at construction or else the application's own.
    if (m_initialized)
        return;
    if (!m_db)
        m_db = &AppDatabase::instance();
    m_billsDao = std::make_unique<BillsDao>(*m_db);
    m_flagsDao = std::make_unique<FlagsDao>(*m_db);
    m_initialized = true;
}

QString FileItemService::visitKey(const QDate &d)
{
    if (!d.isValid())
        return {};
    // Years below 1 are written one higher because QDate has no year 0, so QDate year -1 becomes
    // "0"; 2024-03-07 gives "2024-03-07", an invalid date an empty text.
    const int year = d.year() > 0 ? d.year() : d.year() + 1;
    return QString::number(year) + QLatin1Char('-') + QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'))
        + QLatin1Char('-') + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
}

BillsLocalCompanion FileItemService::billFromItem(const FileItem &item)
{
    BillsLocalCompanion row;
    // An invalid service date stores an empty key, which itemFromBill reads back as the upload
    // day.
    row.visitDateFull = visitKey(item.serviceDate());
    const std::optional<ParsedFields> &p = item.parsed();
    row.provider = p ? p->provider() : std::nullopt;
    row.amountCents = p ? p->amountCents() : std::nullopt;
    row.codeType = p ? p->codeType() : std::nullopt;
    row.codes = p ? p->codes() : std::nullopt;
    row.description = p ? p->description() : std::nullopt;
    row.sourcePath = item.path();
    row.rawText = item.rawText();
    // The parsed fields go both into their own columns and, whole, into the JSON column that
    // itemFromBill decodes.
    row.parsedFieldsJson = p ? std::optional<QString>(p->toJsonText()) : std::nullopt;
    row.batchId = item.batchId();
    std::optional<QString> idsJson;
    // An empty member list stores no JSON, so it reads back as none and does not mark the row as a
    // batch.
    if (item.batchFileIds() && !item.batchFileIds()->isEmpty()) {
        Json ids = Json::array();
        for (const QString &id : *item.batchFileIds())
            ids.push_back(id.toStdString());
        idsJson = QString::fromStdString(ids.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    row.batchFileIdsJson = idsJson;
    row.importedAt = item.uploadDate();
    row.views = qint64(item.views());
    return row;
}

FileItem FileItemService::itemFromBill(const BillsLocalData &bill)
{
    FileItem::Fields f;
    f.id = QString::number(bill.id);
    f.path = bill.sourcePath;
    const bool batchForm = bill.sourcePath.startsWith(QLatin1String("batch://"))
        || (bill.batchFileIdsJson && !bill.batchFileIdsJson->isEmpty());
    if (batchForm) {
        f.name = bill.sourcePath.mid(bill.sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
        f.type = QStringLiteral("batch");
    } else {
        // Documents may have been stored with either platform's separator.
        const qsizetype cut = std::max(bill.sourcePath.lastIndexOf(QLatin1Char('/')),
                                       bill.sourcePath.lastIndexOf(QLatin1Char('\\')));
        f.name = bill.sourcePath.mid(cut + 1);
        f.type = FileItem::kindForFileName(f.name);
    }
    const std::optional<QDate> serviceDate = parseVisitDate(bill.visitDateFull);
    // A visit key that does not read as a date falls back to the upload day.
    f.serviceDate = serviceDate ? *serviceDate : bill.importedAt.date();
    f.uploadDate = bill.importedAt;
    f.views = int(bill.views);
    f.rawText = bill.rawText;
    f.parsed = decodeParsed(bill.parsedFieldsJson);
    f.batchId = bill.batchId;
    f.batchFileIds = decodeBatchFileIds(bill.batchFileIdsJson);
    return FileItem(std::move(f));
}

// The visit is found by the item's date key: a new key inserts a visit labelled with the item's
// description, and an existing one gets its label and update time written from this item.
QString FileItemService::_upsertVisit(SqlConnection &conn, const FileItem &item)
{
    const QString key = visitKey(item.serviceDate());
    const std::optional<QString> label = item.parsed() ? item.parsed()->description() : std::nullopt;
    // scalar yields monostate when the query returns no row.
    const bool exists = !std::holds_alternative<std::monostate>(
        conn.scalar(QStringLiteral("SELECT 1 FROM \"visits_local\" WHERE \"date_full\" = ?"), {key}));
    if (!exists) {
        VisitsLocalCompanion visit;
        visit.dateFull = key;
        visit.visitLabel = label;
        Tables::insertVisit(conn, visit);
        DebugLog::write(QStringLiteral("✅ Visit record created: ") + key);
    } else {
        VisitsLocalCompanion visit;
        visit.visitLabel = label;
        visit.updatedAt = QDateTime::currentDateTime();
        Tables::updateVisit(conn, key, visit);
        DebugLog::write(QStringLiteral("✅ Visit record updated: ") + key);
    }
    return key;
}

QCoro::Task<FileItem> FileItemService::addItem(FileItem item)
{
    _ensureInitialized();
    try {
        // The future is made outside the co_await: g++ 12 destroys temporaries of a co_await
        // expression twice.
        QFuture<qint64> saved = m_db->transaction([item, row = billFromItem(item)](SqlConnection &c) {
            try {
                const QString key = _upsertVisit(c, item);
                // An EOB goes to eobs_local and its id is turned into EobItemStore's form; a bill
                // keeps its plain row id as text.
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
                DebugLog::write(QStringLiteral("❌ Transaction rollback in addItem(): ")
                                + displayText(std::current_exception()));
                DebugLog::write(QStringLiteral("Stack trace: FileItemService::addItem <- AppDatabase::transaction"));
                throw;
            }
        });
        const qint64 id = co_await saved;
        FileItem::Changes changes;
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
    _ensureInitialized();
    if (const std::optional<qint64> eobId = EobItemStore::eobIdOf(item.id())) {
        QFuture<void> updatedEob = m_db->transaction([item, eobId = *eobId](SqlConnection &c) {
            if (std::holds_alternative<std::monostate>(
                    c.scalar(QStringLiteral("SELECT 1 FROM \"eobs_local\" WHERE \"id\" = ?"), {eobId})))
                return;
            const QString key = _upsertVisit(c, item);
            EobItemStore::update(c, eobId, item);
            DebugLog::write(QStringLiteral("✅ EOB updated with ID: ") + QString::number(eobId)
                            + QStringLiteral(", linked to visit ") + key);
        });
        co_await updatedEob;
        co_return;
    }
    const std::optional<qint64> id = parseWholeNumber(item.id());
    // An id that is neither an EOB id nor a whole number is ignored.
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
    QFuture<void> updated = m_db->transaction([item, row = std::move(row), billId = *id](SqlConnection &c) {
        // The row is checked inside the transaction, so no visit is written for a bill that no
        // longer exists.
        if (std::holds_alternative<std::monostate>(
                c.scalar(QStringLiteral("SELECT 1 FROM \"bills_local\" WHERE \"id\" = ?"), {billId})))
            return;
        try {
            const QString key = _upsertVisit(c, item);
            Tables::updateBill(c, billId, row);
            DebugLog::write(QStringLiteral("✅ Bill updated with ID: ") + QString::number(billId)
                            + QStringLiteral(", linked to visit ") + key);
        } catch (...) {
            DebugLog::write(QStringLiteral("❌ Transaction rollback in updateItem(): ")
                            + displayText(std::current_exception()));
            DebugLog::write(QStringLiteral("Stack trace: FileItemService::updateItem <- AppDatabase::transaction"));
            throw;
        }
    });
    co_await updated;
}

QCoro::Task<std::optional<FileItem>> FileItemService::getItemById(QString id)
{
    _ensureInitialized();
    if (const std::optional<qint64> eobId = EobItemStore::eobIdOf(id)) {
        QFuture<std::optional<FileItem>> eob =
            m_db->run([eobId = *eobId](SqlConnection &c) { return EobItemStore::find(c, eobId); });
        co_return co_await eob;
    }
    const std::optional<qint64> billId = parseWholeNumber(id);
    // An id that is neither form names no document.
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
    _ensureInitialized();
    // Reading, matching and turning rows into items all happen in one trip to the worker.
    QFuture<QList<FileItem>> found = m_db->run([cache = m_listCache, query](SqlConnection &c) {
        // Holding the cache mutex for the whole trip keeps two searches from rebuilding or reading
        // the cache at once.
        QMutexLocker lock(&cache->mutex);
        _refreshListCache(c, *cache);
        // Explanations of benefits are documents of the list too, after the bills.
        if (query.isEmpty())
            return cache->items + cache->eobItems;
        const QString lowerQuery = query.toLower();
        QList<FileItem> hits;
        // searchable and items run in parallel, entry i of one belonging to entry i of the other,
        // as _refreshListCache builds them.
        for (size_t i = 0; i < cache->searchable.size(); ++i)
            if (matchesLowered(cache->searchable[i], lowerQuery))
                hits.append(cache->items.at(qsizetype(i)));
        // EOBs are matched by EobItemStore on the query as given, not on the lower-cased one.
        return hits + EobItemStore::matching(cache->eobs, cache->eobItems, query);
    });
    co_return co_await found;
}

void FileItemService::_refreshListCache(SqlConnection &c, ListCache &cache)
{
    // Unchanged counters mean no row of the database changed since the last read: total_changes()
    // counts this connection's writes, data_version moves with commits of other connections.
    const SqlValue dataVersion = c.scalar(QStringLiteral("PRAGMA data_version"));
    const SqlValue totalChanges = c.scalar(QStringLiteral("SELECT total_changes()"));
    // The connection is compared too, because a cache filled through another connection carries
    // that connection's counters.
    if (cache.connection == &c && cache.dataVersion == dataVersion && cache.totalChanges == totalChanges)
        return;

    std::vector<BillsLocalData> bills = Tables::selectBills(c);
    // Rows that are the same as last time keep their item, so each stored JSON is decoded once.
    QHash<qint64, qsizetype> previous;
    previous.reserve(qsizetype(cache.bills.size()));
    for (size_t i = 0; i < cache.bills.size(); ++i)
        previous.insert(cache.bills[i].id, qsizetype(i));
    QList<FileItem> items;
    items.reserve(qsizetype(bills.size()));
    std::vector<BillsLocalData> searchable;
    searchable.reserve(bills.size());
    for (const BillsLocalData &bill : bills) {
        const auto it = previous.constFind(bill.id);
        // A row keeps its item only when its id was there before and every column compares equal;
        // any change decodes it again.
        if (it != previous.constEnd() && cache.bills[size_t(*it)] == bill) {
            items.append(cache.items.at(*it));
            searchable.push_back(cache.searchable[size_t(*it)]);
        } else {
            items.append(itemFromBill(bill));
            searchable.push_back(searchableForm(bill));
        }
    }
    cache.bills = std::move(bills);
    cache.items = std::move(items);
    cache.searchable = std::move(searchable);
    // EOBs are refreshed by EobItemStore into their own lists after the bills.
    EobItemStore::refresh(c, cache.eobs, cache.eobItems);
    cache.connection = &c;
    cache.dataVersion = dataVersion;
    cache.totalChanges = totalChanges;
}

QList<FileItem> FileItemService::sortItems(const QList<FileItem> &items, const QString &sortKey)
{
    enum class By { Views, Upload, Service };
    By by = By::Upload;
    bool descending = true;
    // Any key not named here sorts by upload time, newest first; "date_asc" is taken the same as
    // "upload_date_asc".
    if (sortKey == QLatin1String("views_desc")) {
        by = By::Views;
    } else if (sortKey == QLatin1String("upload_date_asc") || sortKey == QLatin1String("date_asc")) {
        descending = false;
    } else if (sortKey == QLatin1String("service_date_desc")) {
        by = By::Service;
    } else if (sortKey == QLatin1String("service_date_asc")) {
        by = By::Service;
        descending = false;
    }

    // One key per item, computed once: turning a local date-time into an instant is the costly
    // part of a comparison.
    struct Keyed {
        qint64 key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    InstantKeys instants;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FileItem &item = items.at(i);
        qint64 key = std::numeric_limits<qint64>::min();
        switch (by) {
        case By::Views:
            key = item.views();
            break;
        case By::Upload:
            key = instants.key(item.uploadDate());
            break;
        case By::Service:
            // Items without a valid service date keep the lowest key, so they come last
            // newest-first and first oldest-first.
            if (item.serviceDate().isValid())
                key = item.serviceDate().toJulianDay();
            break;
        }
        keyed.push_back({key, i});
    }
    // Equal keys keep their input order through the index, so the sort behaves as a stable one.
    std::sort(keyed.begin(), keyed.end(), [descending](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return descending ? a.key > b.key : a.key < b.key;
        return a.index < b.index;
    });
    QList<FileItem> sorted;
    sorted.reserve(items.size());
    for (const Keyed &k : keyed)
        sorted.append(items.at(k.index));
    return sorted;
}

QCoro::Task<void> FileItemService::incrementViews(QString id)
{
    _ensureInitialized();
    const std::optional<qint64> billId = parseWholeNumber(id);
    // Only bill ids are counted; an id that is not a whole number changes nothing.
    if (!billId)
        co_return;
    co_await m_billsDao->incrementViews(*billId);
}

QCoro::Task<bool> FileItemService::removeItem(QString id)
{
    _ensureInitialized();
    if (EobItemStore::eobIdOf(id)) {
        auto removing = _removeEob(id);
        co_return co_await removing;
    }
    const std::optional<qint64> billId = parseWholeNumber(id);
    if (!billId)
        co_return false;
    const std::optional<BillsLocalData> bill = co_await m_billsDao->getBillById(*billId);
    if (!bill)
        co_return false;

    const QString &path = bill->sourcePath;
    // A batch path names no file on disk, so only the row is removed.
    if (path.startsWith(QLatin1String("batch://"))) {
        // Members' files go with their own items.
        DebugLog::write(QStringLiteral("ℹ️ Skipping file deletion for virtual batch path: ") + path);
    } else {
        QFile file(path);
        // A file that is already gone is not an error, and a failed delete is logged while the
        // rows are still removed.
        if (file.exists()) {
            if (file.remove())
                DebugLog::write(QStringLiteral("✅ Deleted file: ") + path);
            else
                DebugLog::write(QStringLiteral("⚠️ Error deleting file: ") + file.errorString() + QStringLiteral(", path = '")
                                + path + QLatin1Char('\''));
        }
    }

    // The bill's flags are deleted before the bill itself.
    const qint64 flags = co_await m_flagsDao->deleteFlagsForBill(*billId);
    if (flags > 0)
        DebugLog::write(QStringLiteral("✅ Deleted ") + QString::number(flags)
                        + QStringLiteral(" associated flag(s) for bill ID: ") + QString::number(*billId));
    co_await m_billsDao->deleteBill(*billId);
    DebugLog::write(QStringLiteral("✅ Deleted bill from database with ID: ") + QString::number(*billId));
    co_return true;
}

QCoro::Task<bool> FileItemService::_removeEob(QString id)
{
    // Only called once removeItem has seen that eobIdOf recognises the id, so the value is
    // present.
    const qint64 eobId = *EobItemStore::eobIdOf(id);
    QFuture<std::optional<FileItem>> finding = m_db->run([eobId](SqlConnection &c) { return EobItemStore::find(c, eobId); });
    const std::optional<FileItem> eob = co_await finding;
    if (!eob)
        co_return false;
    QFile file(eob->path());
    if (file.exists()) {
        if (file.remove())
            DebugLog::write(QStringLiteral("✅ Deleted file: ") + eob->path());
        else
            DebugLog::write(QStringLiteral("⚠️ Error deleting file: ") + file.errorString() + QStringLiteral(", path = '")
                            + eob->path() + QLatin1Char('\''));
    }
    // The delete's row count is not checked; the EOB was found just above.
    QFuture<qint64> deleting = m_db->run([eobId](SqlConnection &c) {
        return c.execute(QStringLiteral("DELETE FROM \"eobs_local\" WHERE \"id\" = ?"), {eobId});
    });
    co_await deleting;
    DebugLog::write(QStringLiteral("✅ Deleted EOB from database with ID: ") + QString::number(eobId));
    co_return true;
}
