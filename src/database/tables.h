#pragma once

#include "database/sql_value.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class SqlConnection;
class SqlQuery;

/// One cell of a partial row: absent (the column is left out: default on insert, unchanged on
/// update), or present with a value that may be null for nullable columns.
template <typename T> class Value {
public:
    Value() = default; // absent
    Value(T v) : m_present(true), m_value(std::move(v)) { } // NOLINT: implicit on purpose
    Value(std::nullopt_t) : m_present(true) { } // NOLINT: present and null
    Value(std::optional<T> v) : m_present(true), m_value(std::move(v)) { } // NOLINT
    static Value absent() { return {}; }

    bool present() const { return m_present; }
    const std::optional<T> &value() const { return m_value; }

private:
    bool m_present = false;
    std::optional<T> m_value;
};

// ---- row records -------------------------------------------------------------------------------

struct VisitsLocalData {
    QString dateFull;
    std::optional<QString> visitLabel;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool operator==(const VisitsLocalData &) const = default;
};

struct BillsLocalData {
    qint64 id = 0;
    QString visitDateFull;
    std::optional<QString> provider;
    std::optional<qint64> amountCents;
    std::optional<QString> codeType;
    std::optional<QString> codes;
    std::optional<QString> description;
    QString sourcePath;
    std::optional<QString> rawText;
    std::optional<QString> parsedFieldsJson;
    std::optional<QString> batchId;
    std::optional<QString> batchFileIdsJson;
    QDateTime importedAt;
    qint64 views = 0;
    /// What the bill asks the patient to pay (its labelled amount due), in cents.
    std::optional<qint64> amountDueCents;
    bool operator==(const BillsLocalData &) const = default;
};

struct EobsLocalData {
    qint64 id = 0;
    QString visitDateFull;
    std::optional<QString> rawText;
    std::optional<QString> structuredLinesJson;
    QString sourcePath;
    QDateTime importedAt;
    bool operator==(const EobsLocalData &) const = default;
};

struct FlagsLocalData {
    qint64 id = 0;
    qint64 billId = 0;
    QString flagType;
    std::optional<double> score;
    std::optional<QString> detailsJson;
    QDateTime createdAt;
    bool operator==(const FlagsLocalData &) const = default;
};

// ---- partial rows ------------------------------------------------------------------------------

struct VisitsLocalCompanion {
    Value<QString> dateFull;
    Value<QString> visitLabel;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;
};

struct BillsLocalCompanion {
    Value<qint64> id;
    Value<QString> visitDateFull;
    Value<QString> provider;
    Value<qint64> amountCents;
    Value<QString> codeType;
    Value<QString> codes;
    Value<QString> description;
    Value<QString> sourcePath;
    Value<QString> rawText;
    Value<QString> parsedFieldsJson;
    Value<QString> batchId;
    Value<QString> batchFileIdsJson;
    Value<QDateTime> importedAt;
    Value<qint64> views;
    Value<qint64> amountDueCents;
};

struct EobsLocalCompanion {
    Value<qint64> id;
    Value<QString> visitDateFull;
    Value<QString> rawText;
    Value<QString> structuredLinesJson;
    Value<QString> sourcePath;
    Value<QDateTime> importedAt;
};

struct FlagsLocalCompanion {
    Value<qint64> id;
    Value<qint64> billId;
    Value<QString> flagType;
    Value<double> score;
    Value<QString> detailsJson;
    Value<QDateTime> createdAt;
};

struct AuditRunsLocalCompanion {
    Value<qint64> id;
    Value<QDateTime> startedAt;
    Value<QDateTime> completedAt;
    Value<qint64> totalFlagsFound;
    Value<QString> stageSummary;
    Value<QString> logText;
    Value<double> durationSeconds;
};

/// Schema, row readers and checked writes for the six tables.
namespace Tables {

constexpr int kSchemaVersion = 5;

/// Creates a new schema or upgrades an older one; runs inside the opening of the connection. An
/// upgrade is one transaction; the file as it was is kept beside it (previousFileOf) until the
/// upgrade has committed.
void migrate(SqlConnection &conn);
/// Where an upgrade keeps the database as it was until it has committed.
QString previousFileOf(const QString &databasePath);

/// Inserts a partial row after the integrity checks (required columns present, no null in a
/// not-null column); returns the new row id. Throws SqlException naming the column.
qint64 insertVisit(SqlConnection &conn, const VisitsLocalCompanion &row);
qint64 insertBill(SqlConnection &conn, const BillsLocalCompanion &row);
qint64 insertEob(SqlConnection &conn, const EobsLocalCompanion &row);
qint64 insertFlag(SqlConnection &conn, const FlagsLocalCompanion &row);
qint64 insertAuditRun(SqlConnection &conn, const AuditRunsLocalCompanion &row);
/// Updates the present columns of the visit with the given date; returns rows changed.
qint64 updateVisit(SqlConnection &conn, const QString &dateFull, const VisitsLocalCompanion &row);
/// Updates the present columns of the bill with the given id; returns rows changed.
qint64 updateBill(SqlConnection &conn, qint64 id, const BillsLocalCompanion &row);

/// "SELECT <bill columns in record order> FROM bills_local"; readBill reads its rows.
QString selectBillsSql();

VisitsLocalData readVisit(const SqlQuery &q);
BillsLocalData readBill(const SqlQuery &q);
EobsLocalData readEob(const SqlQuery &q);
FlagsLocalData readFlag(const SqlQuery &q);

std::vector<BillsLocalData> selectBills(
    SqlConnection &conn, const QString &whereClause = {}, const std::vector<SqlValue> &params = {});
std::vector<EobsLocalData> selectEobs(
    SqlConnection &conn, const QString &whereClause = {}, const std::vector<SqlValue> &params = {});
std::vector<FlagsLocalData> selectFlags(
    SqlConnection &conn, const QString &whereClause = {}, const std::vector<SqlValue> &params = {});
std::vector<VisitsLocalData> selectVisits(
    SqlConnection &conn, const QString &whereClause = {}, const std::vector<SqlValue> &params = {});

} // namespace Tables
