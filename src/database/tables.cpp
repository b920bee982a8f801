#include "database/tables.h"

#include "database/sql_connection.h"
#include "database/sql_exception.h"
#include "database/stored_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace Tables {
namespace {

// Current time in whole Unix seconds, used as a column DEFAULT. SQLite accepts an expression
// default only inside parentheses, hence the outer pair. It matches what cell() writes for a
// QDateTime, so defaulted and written timestamps share one unit.
const QString kNow = QStringLiteral("(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");

QString createVisits()
{
    // Visits are keyed by their date text; updateVisit finds the row by this key, and a present
    // dateFull in its row changes the key itself.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"visits_local\" ("
                          "\"date_full\" TEXT NOT NULL, "
                          "\"visit_label\" TEXT NULL, "
                          "\"created_at\" INTEGER NOT NULL DEFAULT %1, "
                          "\"updated_at\" INTEGER NOT NULL DEFAULT %1, "
                          "PRIMARY KEY (\"date_full\"))")
        .arg(kNow);
}

QString createBills()
{
    // Reads name their columns through kBillColumns. The physical column order therefore does not
    // matter. That order differs for batch_id and batch_file_ids_json between a new file and one
    // upgraded from version 2. The UNIQUE pair makes a second insert of the same source path for
    // the same visit fail in the engine.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"bills_local\" ("
                          "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "\"visit_date_full\" TEXT NOT NULL, "
                          "\"provider\" TEXT NULL, "
                          "\"amount_cents\" INTEGER NULL, "
                          "\"code_type\" TEXT NULL, "
                          "\"codes\" TEXT NULL, "
                          "\"description\" TEXT NULL, "
                          "\"source_path\" TEXT NOT NULL, "
                          "\"raw_text\" TEXT NULL, "
                          "\"parsed_fields_json\" TEXT NULL, "
                          "\"batch_id\" TEXT NULL, "
                          "\"batch_file_ids_json\" TEXT NULL, "
                          "\"imported_at\" INTEGER NOT NULL DEFAULT %1, "
                          "\"views\" INTEGER NOT NULL DEFAULT 0, "
                          "\"amount_due_cents\" INTEGER NULL, "
                          "UNIQUE (\"visit_date_full\", \"source_path\"))")
        .arg(kNow);
}

QString createEobs()
{
    // Unlike bills, EOBs have no uniqueness rule, so the same file may be stored twice for one
    // visit.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"eobs_local\" ("
                          "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "\"visit_date_full\" TEXT NOT NULL, "
                          "\"raw_text\" TEXT NULL, "
                          "\"structured_lines_json\" TEXT NULL, "
                          "\"source_path\" TEXT NOT NULL, "
                          "\"imported_at\" INTEGER NOT NULL DEFAULT %1)")
        .arg(kNow);
}

QString createFlags()
{
    // details_json may name files; insertFlag rewrites those paths to stored form before they
    // reach this column.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"flags_local\" ("
                          "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "\"bill_id\" INTEGER NOT NULL, "
                          "\"flag_type\" TEXT NOT NULL, "
                          "\"score\" REAL NULL, "
                          "\"details_json\" TEXT NULL, "
                          "\"created_at\" INTEGER NOT NULL DEFAULT %1)")
        .arg(kNow);
}

QString createPrefs()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"prefs_local\" ("
                          "\"key\" TEXT NOT NULL, "
                          "\"value\" TEXT NULL, "
                          "PRIMARY KEY (\"key\"))");
}

QString createAuditRuns()
{
    // started_at has no default, which is why insertAuditRun marks it required.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"audit_runs_local\" ("
                          "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "\"started_at\" INTEGER NOT NULL, "
                          "\"completed_at\" INTEGER NULL, "
                          "\"total_flags_found\" INTEGER NOT NULL DEFAULT 0, "
                          "\"stage_summary\" TEXT NULL, "
                          "\"log_text\" TEXT NULL, "
                          "\"duration_seconds\" REAL NULL)");
}

// Column name, cell, and whether the column is NOT NULL / required on insert.
struct Cell {
    const char *name;
    // False means the column is left out of the statement: its default applies on insert and it
    // stays unchanged on update.
    bool present;
    // std::monostate when the cell is present but null, or when it is absent; present tells the
    // two apart.
    SqlValue value;
    // Rejects an explicit null even when the column is not required.
    bool notNull;
    // Must be present on insert; checked only for inserts.
    bool required;
};

// Value<qint64>() gives present=false; Value<qint64>(std::nullopt) gives present=true with a
// monostate value; Value<qint64>(5) gives present=true and 5. A QDateTime becomes seconds since
// the epoch, the same unit as kNow.
template <typename T> Cell cell(const char *name, const Value<T> &v, bool notNull = false, bool required = false)
{
    SqlValue sv;
    if (v.present() && v.value()) {
        if constexpr (std::is_same_v<T, QDateTime>)
            sv = qint64(v.value()->toSecsSinceEpoch());
        else
            sv = *v.value();
    }
    return Cell {name, v.present(), std::move(sv), notNull, required};
}

// For example, inserting a bill without visitDateFull throws "bills_local.visit_date_full is
// required". Passing std::nullopt for views throws "bills_local.views must not be null" on insert
// or update. The exception is raised before any SQL runs.
void checkCells(const char *table, const std::vector<Cell> &cells, bool forInsert)
{
    for (const Cell &c : cells) {
        if (forInsert && c.required && !c.present)
            throw SqlException(QStringLiteral("%1.%2 is required").arg(QLatin1String(table), QLatin1String(c.name)), 0);
        if (c.present && c.notNull && std::holds_alternative<std::monostate>(c.value))
            throw SqlException(
                QStringLiteral("%1.%2 must not be null").arg(QLatin1String(table), QLatin1String(c.name)), 0);
    }
}

// Column names are spliced into the text while values are bound through "?" marks in the same
// order. The result is the new row id from conn.insert.
qint64 insertCells(SqlConnection &conn, const char *table, const std::vector<Cell> &cells)
{
    checkCells(table, cells, true);
    QStringList names;
    QStringList marks;
    std::vector<SqlValue> params;
    for (const Cell &c : cells) {
        if (!c.present)
            continue;
        names << QLatin1Char('"') + QLatin1String(c.name) + QLatin1Char('"');
        marks << QStringLiteral("?");
        params.push_back(c.value);
    }
    // With no present cell there is no column list to write, so the table's defaults fill the
    // whole row.
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(QLatin1String(table))
        : QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
              .arg(QLatin1String(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return conn.insert(sql, params);
}

// Returns the number of changed rows as reported by conn.execute.
qint64 updateCells(
    SqlConnection &conn, const char *table, const char *keyColumn, const SqlValue &key, const std::vector<Cell> &cells)
{
    checkCells(table, cells, false);
    QStringList sets;
    std::vector<SqlValue> params;
    for (const Cell &c : cells) {
        if (!c.present)
            continue;
        sets << QLatin1Char('"') + QLatin1String(c.name) + QStringLiteral("\" = ?");
        params.push_back(c.value);
    }
    // Nothing to set: returns 0 without touching the database.
    if (sets.isEmpty())
        return 0;
    // Pushed last because the key's "?" comes after all the SET marks.
    params.push_back(key);
    return conn.execute(QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"%3\" = ?")
                            .arg(QLatin1String(table), sets.join(QStringLiteral(", ")), QLatin1String(keyColumn)),
        params);
}

// id is not-null but not required, so an absent id lets AUTOINCREMENT assign one. visit_date_full
// and source_path are required because their NOT NULL columns have no default. imported_at and
// views may be left out because the table defaults them.
std::vector<Cell> billCells(const BillsLocalCompanion &r)
{
    return {cell("id", r.id, true), cell("visit_date_full", r.visitDateFull, true, true), cell("provider", r.provider),
        cell("amount_cents", r.amountCents), cell("code_type", r.codeType), cell("codes", r.codes),
        cell("description", r.description), cell("source_path", r.sourcePath, true, true), cell("raw_text", r.rawText),
        cell("parsed_fields_json", r.parsedFieldsJson), cell("batch_id", r.batchId),
        cell("batch_file_ids_json", r.batchFileIdsJson), cell("imported_at", r.importedAt, true),
        cell("views", r.views, true), cell("amount_due_cents", r.amountDueCents)};
}

std::vector<Cell> visitCells(const VisitsLocalCompanion &r)
{
    return {cell("date_full", r.dateFull, true, true), cell("visit_label", r.visitLabel),
        cell("created_at", r.createdAt, true), cell("updated_at", r.updatedAt, true)};
}

// Each list must stay in the order of its record's fields: the readers fetch by index, so readBill
// takes source_path from index 7.
const QString kBillColumns = QStringLiteral(
    "\"id\", \"visit_date_full\", \"provider\", \"amount_cents\", \"code_type\", \"codes\", \"description\", "
    "\"source_path\", \"raw_text\", \"parsed_fields_json\", \"batch_id\", \"batch_file_ids_json\", "
    "\"imported_at\", \"views\", \"amount_due_cents\"");
const QString kEobColumns = QStringLiteral(
    "\"id\", \"visit_date_full\", \"raw_text\", \"structured_lines_json\", \"source_path\", \"imported_at\"");
const QString kFlagColumns
    = QStringLiteral("\"id\", \"bill_id\", \"flag_type\", \"score\", \"details_json\", \"created_at\"");
const QString kVisitColumns = QStringLiteral("\"date_full\", \"visit_label\", \"created_at\", \"updated_at\"");

// where is spliced verbatim after WHERE and its "?" marks are bound from params; an empty where
// returns every row. There is no ORDER BY, so rows come in whatever order the engine yields.
template <typename Row, typename Reader>
std::vector<Row> selectRows(SqlConnection &conn, const QString &columns, const char *table, const QString &where,
    const std::vector<SqlValue> &params, Reader read)
{
    QString sql = QStringLiteral("SELECT %1 FROM \"%2\"").arg(columns, QLatin1String(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    std::vector<Row> rows;
    SqlQuery q = conn.query(sql, params);
    while (q.next())
        rows.push_back(read(q));
    return rows;
}

// Paths are written relative to the vault root (the database's folder) and read back absolute,
// here and nowhere else.
Value<QString> storedPath(const SqlConnection &conn, const Value<QString> &path)
{
    // An absent value stays absent, leaving an update's column unchanged, and a null stays null
    // for checkCells to judge.
    if (!path.present() || !path.value())
        return path;
    return StoredPath::toStored(conn.vaultRoot(), *path.value());
}

Value<QString> storedDetails(const SqlConnection &conn, const Value<QString> &details)
{
    if (!details.present() || !details.value())
        return details;
    return StoredPath::detailsToStored(conn.vaultRoot(), *details.value());
}

// The stored form of a path written by an older version, which kept absolute paths: relative when
// it lies inside the vault, or when the vault holds the file at the same place below its
// "_BillingDocs" folder (a vault restored, copied or moved before this upgrade ran: its own copy
// is the document's file, wherever the old folder is now).
QString upgradedPath(const QString &root, const QString &path)
{
    // Inside the vault, toStored already yields a relative path and the file check is skipped.
    // With an empty root no relative form exists, so the path is kept.
    const QString stored = StoredPath::toStored(root, path);
    if (stored != path || root.isEmpty())
        return stored;
    const QString marker = QStringLiteral("/_BillingDocs/");
    // lastIndexOf picks the innermost "_BillingDocs" when the path holds more than one.
    const qsizetype at = QDir::fromNativeSeparators(path).lastIndexOf(marker);
    if (at < 0)
        return path;
    // at + 1 drops the leading "/", so below starts with "_BillingDocs/". For root "/home/v" and
    // path "/mnt/old/_BillingDocs/scans/x.pdf", below is "_BillingDocs/scans/x.pdf". It is
    // returned only if "/home/v/_BillingDocs/scans/x.pdf" exists.
    const QString below = QDir::fromNativeSeparators(path).mid(at + 1);
    return QFileInfo::exists(QDir(root).filePath(below)) ? below : path;
}

// Version 5 keeps document paths relative to the vault root, in the documents and in the findings.
void storeRelativePaths(SqlConnection &conn)
{
    const QString root = conn.vaultRoot();
    for (const char *table : {"bills_local", "eobs_local"}) {
        // Changes are gathered first and written only after the inner scope closes the SELECT, so
        // no query is still stepping over the table while it is updated. Only rows whose path
        // actually changes are written.
        std::vector<std::pair<qint64, QString>> changed;
        {
            SqlQuery q
                = conn.query(QStringLiteral("SELECT \"id\", \"source_path\" FROM \"%1\"").arg(QLatin1String(table)));
            while (q.next()) {
                const QString path = q.text(1);
                const QString stored = upgradedPath(root, path);
                if (stored != path)
                    changed.emplace_back(q.int64(0), stored);
            }
        }
        const QString update
            = QStringLiteral("UPDATE \"%1\" SET \"source_path\" = ? WHERE \"id\" = ?").arg(QLatin1String(table));
        for (const auto &[id, stored] : changed)
            conn.execute(update, {stored, id});
    }
    std::vector<std::pair<qint64, QString>> details;
    {
        SqlQuery q = conn.query(
            QStringLiteral("SELECT \"id\", \"details_json\" FROM \"flags_local\" WHERE \"details_json\" IS NOT NULL"));
        while (q.next()) {
            const QString json = q.text(1);
            // mapDetailsPaths applies upgradedPath to each file path in the details; text that is
            // not a JSON object comes back equal and is skipped.
            const QString stored
                = StoredPath::mapDetailsPaths(json, [&root](const QString &p) { return upgradedPath(root, p); });
            if (stored != json)
                details.emplace_back(q.int64(0), stored);
        }
    }
    for (const auto &[id, json] : details)
        conn.execute(QStringLiteral("UPDATE \"flags_local\" SET \"details_json\" = ? WHERE \"id\" = ?"), {json, id});
}

// Each step runs only for files below its version and the steps run in order. A version 1 file
// gets all four steps, while a version 3 file runs only the amount-due and path steps.
void upgrade(SqlConnection &conn, qint64 version)
{
    if (version < 2)
        conn.exec(createAuditRuns());
    if (version < 3) {
        conn.exec(QStringLiteral("ALTER TABLE \"bills_local\" ADD COLUMN \"batch_id\" TEXT NULL"));
        conn.exec(QStringLiteral("ALTER TABLE \"bills_local\" ADD COLUMN \"batch_file_ids_json\" TEXT NULL"));
    }
    if (version < 4) {
        // Appended last, as a new file lays it out too. Bills stored before it keep the
        // amount due their parsed fields already hold.
        conn.exec(QStringLiteral("ALTER TABLE \"bills_local\" ADD COLUMN \"amount_due_cents\" INTEGER NULL"));
        // Read here rather than in SQL: the engine is built without its JSON functions.
        std::vector<std::pair<qint64, qint64>> dues;
        {
            SqlQuery q = conn.query(QStringLiteral("SELECT \"id\", \"parsed_fields_json\" FROM \"bills_local\" "
                                                   "WHERE \"parsed_fields_json\" IS NOT NULL"));
            while (q.next()) {
                // With exceptions off, malformed JSON parses to a discarded value, which is not an
                // object and is skipped.
                const auto json = nlohmann::json::parse(q.text(1).toStdString(), nullptr, false);
                if (!json.is_object())
                    continue;
                const auto due = json.find("amountDueCents");
                // Only an integer is copied: 1250 becomes 1250, while 12.5 or the string "1250"
                // leave the column null.
                if (due != json.end() && due->is_number_integer())
                    dues.emplace_back(q.int64(0), due->get<qint64>());
            }
        }
        for (const auto &[id, cents] : dues)
            conn.execute(
                QStringLiteral("UPDATE \"bills_local\" SET \"amount_due_cents\" = ? WHERE \"id\" = ?"), {cents, id});
    }
    if (version < 5)
        storeRelativePaths(conn);
}

// Removes the copy and its journal.
void removeCopy(const QString &copy)
{
    // Missing files are simply not removed; the result of QFile::remove is ignored.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(copy + suffix);
}

// The database as it was, taken under the write lock before an upgrade changes it: the file and
// its write-ahead log (commits not yet checkpointed live there). Throws when it cannot be made.
void keepPreviousFile(const QString &path, const QString &copy)
{
    // A leftover copy is cleared first so an old -wal cannot pair with the new main file. Only the
    // main file and its -wal are copied. A missing -wal is skipped, and a failed copy removes
    // whatever part was written before throwing.
    removeCopy(copy);
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        if (!QFile::copy(path + suffix, copy + suffix)) {
            removeCopy(copy);
            throw SqlException(QStringLiteral("Could not keep a copy of the database before its upgrade: ") + copy, 0);
        }
    }
}

} // namespace

QString previousFileOf(const QString &databasePath)
{
    // "bills.db" gives "bills.db.before-upgrade".
    return databasePath + QStringLiteral(".before-upgrade");
}

void migrate(SqlConnection &conn)
{
    // Any non-integer result counts as 0, the version of a file with no schema yet.
    const auto readVersion = [&conn] {
        const SqlValue v = conn.scalar(QStringLiteral("PRAGMA user_version"));
        return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : qint64(0);
    };
    // No copy is kept for a connection without a file path or without a vault root.
    const QString copy = conn.path().isEmpty() || conn.vaultRoot().isEmpty() ? QString() : previousFileOf(conn.path());
    // Fast path without taking the write lock.
    if (readVersion() == kSchemaVersion) {
        // Left by an upgrade stopped between its commit and the copy's removal.
        if (!copy.isEmpty() && QFileInfo::exists(copy))
            removeCopy(copy);
        return;
    }
    // Read again under the write lock: another process may have upgraded the file since.
    SqlTransaction tx(conn);
    const qint64 version = readVersion();
    if (version == kSchemaVersion)
        return;
    // A new file gets all six tables in their current layout directly, so no upgrade step and no
    // copy are needed.
    if (version == 0) {
        for (const QString &sql :
            {createVisits(), createBills(), createEobs(), createFlags(), createPrefs(), createAuditRuns()})
            conn.exec(sql);
    } else {
        // One transaction: a stop anywhere leaves the file as it was (the engine rolls the
        // upgrade back at the next opening), and the copy stays until the upgrade has committed.
        if (!copy.isEmpty())
            keepPreviousFile(conn.path(), copy);
        upgrade(conn, version);
    }
    // Set inside the same transaction as the schema change, so the version number and the tables
    // commit together.
    conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    tx.commit();
    // Removed only after the commit, when the upgraded file no longer needs it.
    if (!copy.isEmpty())
        removeCopy(copy);
}

qint64 insertVisit(SqlConnection &conn, const VisitsLocalCompanion &row)
{
    return insertCells(conn, "visits_local", visitCells(row));
}

qint64 insertBill(SqlConnection &conn, const BillsLocalCompanion &row)
{
    // Works on a copy so the caller's row keeps its absolute path.
    BillsLocalCompanion stored = row;
    stored.sourcePath = storedPath(conn, row.sourcePath);
    return insertCells(conn, "bills_local", billCells(stored));
}

qint64 insertEob(SqlConnection &conn, const EobsLocalCompanion &r)
{
    return insertCells(conn, "eobs_local",
        {cell("id", r.id, true), cell("visit_date_full", r.visitDateFull, true, true), cell("raw_text", r.rawText),
            cell("structured_lines_json", r.structuredLinesJson),
            cell("source_path", storedPath(conn, r.sourcePath), true, true), cell("imported_at", r.importedAt, true)});
}

// Only details_json is rewritten; the other columns pass through as given.
qint64 insertFlag(SqlConnection &conn, const FlagsLocalCompanion &r)
{
    return insertCells(conn, "flags_local",
        {cell("id", r.id, true), cell("bill_id", r.billId, true, true), cell("flag_type", r.flagType, true, true),
            cell("score", r.score), cell("details_json", storedDetails(conn, r.detailsJson)),
            cell("created_at", r.createdAt, true)});
}

qint64 insertAuditRun(SqlConnection &conn, const AuditRunsLocalCompanion &r)
{
    return insertCells(conn, "audit_runs_local",
        {cell("id", r.id, true), cell("started_at", r.startedAt, true, true), cell("completed_at", r.completedAt),
            cell("total_flags_found", r.totalFlagsFound, true), cell("stage_summary", r.stageSummary),
            cell("log_text", r.logText), cell("duration_seconds", r.durationSeconds)});
}

qint64 updateVisit(SqlConnection &conn, const QString &dateFull, const VisitsLocalCompanion &row)
{
    return updateCells(conn, "visits_local", "date_full", dateFull, visitCells(row));
}

qint64 updateBill(SqlConnection &conn, qint64 id, const BillsLocalCompanion &row)
{
    BillsLocalCompanion stored = row;
    stored.sourcePath = storedPath(conn, row.sourcePath);
    return updateCells(conn, "bills_local", "id", id, billCells(stored));
}

// Callers append their own clauses and read the rows with readBill, which relies on this column
// order.
QString selectBillsSql()
{
    return QStringLiteral("SELECT %1 FROM \"bills_local\"").arg(kBillColumns);
}

VisitsLocalData readVisit(const SqlQuery &q)
{
    return VisitsLocalData {q.text(0), q.optText(1), q.dateTime(2), q.dateTime(3)};
}

BillsLocalData readBill(const SqlQuery &q)
{
    BillsLocalData b;
    b.id = q.int64(0);
    b.visitDateFull = q.text(1);
    b.provider = q.optText(2);
    b.amountCents = q.optInt64(3);
    b.codeType = q.optText(4);
    b.codes = q.optText(5);
    b.description = q.optText(6);
    // Turned back to absolute with the vault root of the query's own connection.
    b.sourcePath = StoredPath::toAbsolute(q.connection().vaultRoot(), q.text(7));
    b.rawText = q.optText(8);
    b.parsedFieldsJson = q.optText(9);
    b.batchId = q.optText(10);
    b.batchFileIdsJson = q.optText(11);
    b.importedAt = q.dateTime(12);
    b.views = q.int64(13);
    b.amountDueCents = q.optInt64(14);
    return b;
}

EobsLocalData readEob(const SqlQuery &q)
{
    return EobsLocalData {q.int64(0), q.text(1), q.optText(2), q.optText(3),
        StoredPath::toAbsolute(q.connection().vaultRoot(), q.text(4)), q.dateTime(5)};
}

FlagsLocalData readFlag(const SqlQuery &q)
{
    // A null details cell stays null; only text is converted.
    std::optional<QString> details = q.optText(4);
    if (details)
        details = StoredPath::detailsToAbsolute(q.connection().vaultRoot(), *details);
    return FlagsLocalData {q.int64(0), q.int64(1), q.text(2), q.optReal(3), std::move(details), q.dateTime(5)};
}

std::vector<BillsLocalData> selectBills(SqlConnection &conn, const QString &where, const std::vector<SqlValue> &params)
{
    return selectRows<BillsLocalData>(conn, kBillColumns, "bills_local", where, params, readBill);
}

std::vector<EobsLocalData> selectEobs(SqlConnection &conn, const QString &where, const std::vector<SqlValue> &params)
{
    return selectRows<EobsLocalData>(conn, kEobColumns, "eobs_local", where, params, readEob);
}

std::vector<FlagsLocalData> selectFlags(SqlConnection &conn, const QString &where, const std::vector<SqlValue> &params)
{
    return selectRows<FlagsLocalData>(conn, kFlagColumns, "flags_local", where, params, readFlag);
}

std::vector<VisitsLocalData> selectVisits(
    SqlConnection &conn, const QString &where, const std::vector<SqlValue> &params)
{
    return selectRows<VisitsLocalData>(conn, kVisitColumns, "visits_local", where, params, readVisit);
}

} // namespace Tables
