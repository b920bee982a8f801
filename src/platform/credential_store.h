#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

/// The operating system's secure credential store.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    /// The stored secret, or none when the entry does not exist. Throws AppException when the
    /// store itself fails (locked, unavailable, refused).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /// Stores the secret. Throws AppException on failure.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
};
