#pragma once

#include "database/database_key_source.h"
#include "database/database_worker.h"
#include "database/sql_connection.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

/// What the owner of a database hands it. The vault root and the key source are required.
struct AppDatabaseOptions {
    QStringList engineCandidates; // empty: the platform's SQLCipher candidates
    std::function<QString()> rootDir; // the vault folder holding the file, asked at opening
    DatabaseKeySource *keychain = nullptr;
    std::chrono::milliseconds retryWait {500};
};

/// The program's relational store. The connection is opened lazily, on its own worker thread,
/// at the first statement; statements run there one at a time in the order received. A failed
/// opening is final (every statement then fails with the same error), except when the key could
/// not be had: then the next statement looks it up again.
class AppDatabase : public QObject {
    Q_OBJECT
public:
    /// Throws std::invalid_argument when the vault root or the key source is missing.
    explicit AppDatabase(AppDatabaseOptions options);
    ~AppDatabase() override;

    static constexpr int schemaVersion() { return 5; }

    /// Runs fn(connection) on the worker; the future carries its result or its exception.
    template <typename F> auto run(F fn) -> QFuture<std::invoke_result_t<F &, SqlConnection &>>
    {
        using R = std::invoke_result_t<F &, SqlConnection &>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, fn = std::move(fn)](SqlConnection *conn, const std::exception_ptr &error) mutable {
            try {
                if (error)
                    std::rethrow_exception(error);
                if constexpr (std::is_void_v<R>)
                    fn(*conn);
                else
                    promise->addResult(fn(*conn));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    /// Runs fn(connection) atomically: all its writes persist when it returns and all are rolled
    /// back when it throws; the exception then reaches the caller.
    template <typename F> auto transaction(F fn) -> QFuture<std::invoke_result_t<F &, SqlConnection &>>
    {
        return run([fn = std::move(fn)](SqlConnection &conn) mutable {
            SqlTransaction tx(conn);
            if constexpr (std::is_void_v<std::invoke_result_t<F &, SqlConnection &>>) {
                fn(conn);
                tx.commit();
            } else {
                auto result = fn(conn);
                tx.commit();
                return result;
            }
        });
    }

    /// Opens the database if needed; throws the opening's error.
    QCoro::Task<void> ensureOpen();

    /// Known once the opening has started.
    bool isEncrypted() const { return m_encrypted.load(); }
    /// Whether the connection is open: a statement then starts no opening.
    bool isOpen() const { return m_worker->isOpen(); }
    QString databasePath() const;

private:
    void post(DatabaseWorker::Job job);
    QCoro::Task<void> open();
    QCoro::Task<QString> retrieveKey(QString path);

    AppDatabaseOptions m_options;
    QThread m_thread;
    DatabaseWorker *m_worker;
    QMutex m_openMutex;
    std::atomic<bool> m_openingStarted {false};
    std::atomic<bool> m_encrypted {false};
    mutable QMutex m_pathMutex;
    QString m_path;
    std::optional<QCoro::Task<void>> m_opening;
};
