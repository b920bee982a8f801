#pragma once

#include <QString>

#include <optional>

class SqlConnection;

/// Writes the visit rows that bills belong to.
class VisitsDao {
public:
    /// Creates the visit of the key with the label, or relabels it and stamps its update time.
    /// Runs on the worker, inside the caller's transaction.
    static void upsert(SqlConnection &conn, const QString &key, const std::optional<QString> &label);
    /// After a document of the date was taken back: deletes the visit when no bill or EOB is
    /// filed under it any more, else labels it with the description of the latest bill left.
    /// Returns whether the visit was deleted.
    static bool settleAfterRemoval(SqlConnection &conn, const QString &key);
};
