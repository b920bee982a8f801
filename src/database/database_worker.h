#pragma once

#include "database/sql_connection.h"

#include <QMutex>
#include <QObject>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

/// Owns the connection on its own thread and runs jobs one at a time in the order received.
/// Jobs wait until the connection is opened (or has failed to open; they then receive the error).
class DatabaseWorker : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(SqlConnection *conn, const std::exception_ptr &error)>;

    struct OpenParams {
        std::shared_ptr<SqliteEngine> engine;
        QString path;
        QString key;
    };

    DatabaseWorker();
    ~DatabaseWorker() override;

    /// Thread-safe: queues a job.
    void enqueue(Job job);
    /// Thread-safe: opens the file with the key and brings the schema up to date, then runs the
    /// queued jobs.
    void openWith(OpenParams params);
    /// Thread-safe: the opening failed; every queued and later job receives the error.
    void failWith(std::exception_ptr error);
    /// Thread-safe: removes and returns the jobs waiting for an opening that will not come; the
    /// worker keeps waiting for the next one.
    std::deque<Job> takeWaiting();
    /// Thread-safe: whether the connection is open (jobs then run without waiting for it).
    bool isOpen() const { return m_open.load(); }

private:
    void drain();
    void doOpen(OpenParams params);

    enum class State { Waiting, Open, Failed };
    QMutex m_mutex;
    std::deque<Job> m_jobs;
    bool m_drainPosted = false;
    State m_state = State::Waiting; // only touched on the worker thread
    std::atomic<bool> m_open {false};
    std::exception_ptr m_error;
    std::unique_ptr<SqlConnection> m_conn;
};
