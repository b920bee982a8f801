#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QProcess;

/// What a finished child process left behind.
struct ProcessResult {
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    /// The process was ended by the stop signal it was run with.
    bool stopped = false;
};

class StopSignal;

/// Starts child processes. Behind an interface so tests can count or stand in for runs.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    /// Runs `program` directly (no shell) with `arguments`, the program's own environment plus
    /// `extraEnvironment`, and waits for its end without blocking the event loop.
    /// A process that crashed reports exit code -1. Throws AppException when the program cannot be
    /// started (the message contains "not found" when the program does not exist) or does not end
    /// within `timeout`.
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
        QMap<QString, QString> extraEnvironment = {}, std::chrono::milliseconds timeout = std::chrono::minutes(10))
        = 0;

    /// The same, and the process is killed at once when `stop` is stopped (the result then says
    /// so). Runners that cannot stop a process let it finish.
    virtual QCoro::Task<ProcessResult> runStoppable(QString program, QStringList arguments,
        QMap<QString, QString> extraEnvironment, std::chrono::milliseconds timeout, std::shared_ptr<StopSignal> stop);

    /// Starts `program` to keep running with its standard input and output open, for a caller
    /// that talks to it over several requests; the child dies with this program. Null when this
    /// runner only runs programs to their end (callers then use run()). Throws as run() does when
    /// the program cannot be started.
    virtual std::unique_ptr<QProcess> startSession(
        QString program, QStringList arguments, QMap<QString, QString> extraEnvironment);

    /// The process-wide runner over QProcess.
    static std::shared_ptr<ProcessRunner> system();
};
