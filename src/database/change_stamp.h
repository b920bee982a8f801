#pragma once

#include "database/sql_value.h"

class SqlConnection;

/// Where a connection's view of the database stands: two equal stamps read on one connection mean
/// no row changed in between. total_changes() counts the connection's own writes; data_version
/// moves with the commits of other connections.
struct ChangeStamp {
    const SqlConnection *connection = nullptr;
    SqlValue dataVersion;
    SqlValue totalChanges;

    /// For use on the worker that owns the connection.
    static ChangeStamp read(SqlConnection &conn);
    bool operator==(const ChangeStamp &) const = default;
};
