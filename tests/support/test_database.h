#pragma once

#include "database/app_database.h"
#include "harness/memory_credential_store.h"
#include "harness/sync_wait.h"
#include "services/security/keychain_service.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <memory>

/// A fresh encrypted database in a temporary vault, keyed through an in-memory credential store.
/// `await(task)` runs a task to completion on the test's thread.
class TestDatabase {
public:
    explicit TestDatabase(AppDatabaseOptions options = {});

    AppDatabase &db() { return *m_db; }
    QString root() const { return m_dir.path(); }
    QString path() const;
    MemoryCredentialStore &credentials() { return *m_store; }
    KeychainService &keychain() { return *m_keychain; }
    /// Closes the connection and opens the same file again through a new AppDatabase.
    void reopen(AppDatabaseOptions options = {});

    template <typename T> static T await(QCoro::Task<T> &&task) { return syncWait(std::move(task)); }
    static void await(QCoro::Task<void> &&task) { syncWait(std::move(task)); }
    template <typename T> static T await(QFuture<T> future) { return syncWait(awaitFuture(std::move(future))); }

private:
    template <typename T> static QCoro::Task<T> awaitFuture(QFuture<T> future) { co_return co_await future; }
    AppDatabaseOptions withDefaults(AppDatabaseOptions options);
    QTemporaryDir m_dir;
    std::shared_ptr<MemoryCredentialStore> m_store;
    std::unique_ptr<KeychainService> m_keychain;
    std::unique_ptr<AppDatabase> m_db;
};
