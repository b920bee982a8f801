/*
 * Reads a connection's data_version and total_changes into a stamp tied to that connection.
 */
#include "database/change_stamp.h"

#include "database/sql_connection.h"

ChangeStamp ChangeStamp::read(SqlConnection &conn)
{
    return ChangeStamp {&conn, conn.scalar(QStringLiteral("PRAGMA data_version")),
        conn.scalar(QStringLiteral("SELECT total_changes()"))};
}
