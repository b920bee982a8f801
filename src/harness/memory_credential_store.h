/*
 * Keeps credentials in a hash and counts every read and write. It can fail them on demand, so
 * tests can act out a locked or broken keyring.
 */
#pragma once

#include "base/app_exception.h"
#include "platform/credential_store.h"

#include <QHash>

/// In-memory CredentialStore for tests, with programmable failures.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // A failed read is counted too, because the count rises before the failure check.
        ++m_reads;
        if (m_failReads != 0) {
            // A positive count runs down to zero, after which reads succeed again; a negative one
            // never reaches zero, so every read fails.
            if (m_failReads > 0)
                --m_failReads;
            throw AppException(m_failure);
        }
        auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        ++m_writes;
        // Unlike reads, a write failure stays on until setFailWrites(false), and a failed write
        // stores nothing.
        if (m_failWrites)
            throw AppException(m_failure);
        m_values.insert(key, value);
        co_return;
    }

    /// The next n reads fail with the message; n < 0 makes every read fail.
    void failReads(int n, QString message = QStringLiteral("The keyring is locked"))
    {
        m_failReads = n;
        m_failure = std::move(message);
    }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    int reads() const { return m_reads; }
    int writes() const { return m_writes; }
    const QHash<QString, QString> &values() const { return m_values; }
    // Seeds a value directly, without counting a write or checking failures.
    void setValue(const QString &key, const QString &value) { m_values.insert(key, value); }

private:
    QHash<QString, QString> m_values;
    int m_failReads = 0;
    bool m_failWrites = false;
    QString m_failure = QStringLiteral("The keyring is locked");
    int m_reads = 0;
    int m_writes = 0;
};
