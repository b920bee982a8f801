#pragma once

#include <QCoro/QCoroTask>
#include <QString>

/// Where the database's encryption key comes from; the owner of the database chooses it.
class DatabaseKeySource {
public:
    virtual ~DatabaseKeySource() = default;

    /// The key (never empty on success); throws when the key cannot be had.
    virtual QCoro::Task<QString> getOrGenerateDbKey() = 0;
};
