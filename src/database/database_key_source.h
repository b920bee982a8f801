#pragma once

#include <QCoro/QCoroTask>
#include <QString>

/// Where the database's encryption key comes from; the owner of the database chooses it.
class DatabaseKeySource {
public:
    virtual ~DatabaseKeySource() = default;

    /// The key of the database at `databasePath` (never empty on success); throws when the key
    /// cannot be had. A new key may be made only while no database file exists there.
    virtual QCoro::Task<QString> getOrGenerateDbKey(QString databasePath) = 0;
};
