#pragma once

#include "database/tables.h"
#include "models/eob_fields.h"
#include "models/file_item.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class SqlConnection;

/// Explanations of benefits as documents of the list: eobs_local rows as FileItems and back. The
/// row keeps the EOB's fields as the structured JSON the audit and the reports read, plus what the
/// list needs beyond them (the confirmed fields, the upload batch). Item ids are "eob-" + row id,
/// so that they never collide with the decimal ids of bills. Runs on the database worker.
class EobItemStore {
public:
    static QString itemId(qint64 eobId);
    /// The row id of an EOB item id; none for bill ids and anything else.
    static std::optional<qint64> eobIdOf(const QString &itemId);

    /// The EOB's fields: read from the item's text, with the provider, amount billed and service
    /// date the item carries (what the user confirmed) in place of the read ones.
    static EobFields fieldsOf(const FileItem &item);
    /// The insert row for an item (the id is left to the store).
    static EobsLocalCompanion eobFromItem(const FileItem &item);
    /// The item a stored EOB stands for; malformed JSON leaves its fields empty.
    static FileItem itemFromEob(const EobsLocalData &eob);

    static std::optional<FileItem> find(SqlConnection &conn, qint64 eobId);
    /// The EOB's fields as its row keeps them (service lines and totals); none when there is no
    /// such row, empty fields when its JSON is malformed.
    static std::optional<EobFields> storedFields(SqlConnection &conn, qint64 eobId);
    /// Rewrites the row of the item's EOB id from the item (its upload time stays as stored).
    /// False when there is no such row.
    static bool update(SqlConnection &conn, qint64 eobId, const FileItem &item);
    /// Reads every EOB row again; rows that did not change keep their item, so each stored JSON
    /// is decoded once. `rows` and `items` share their indexes.
    static void refresh(SqlConnection &conn, std::vector<EobsLocalData> &rows, QList<FileItem> &items);
    /// The items whose rows match the query as documents match it (path, provider, description,
    /// codes, amount, text), plus payer and claim number; every item for an empty query. The path
    /// is matched as stored, within the vault at `vaultRoot`.
    static QList<FileItem> matching(const std::vector<EobsLocalData> &rows, const QList<FileItem> &items,
        const QString &query, const QString &vaultRoot);
};
