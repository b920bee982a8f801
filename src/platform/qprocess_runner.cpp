/*
 * Runs child programs through QProcess. run() forwards to runStoppable() with no stop signal.
 * runStoppable() starts the child synchronously and then awaits whichever comes first: its end, a
 * kill through the stop signal, or the timeout. startSession() starts a read-write child that
 * stays running for a caller to talk to. Every child is tied to this process's life. The base
 * ProcessRunner versions only check the stop signal before and after a plain run(), and offer no
 * sessions.
 */
#include "platform/qprocess_runner.h"

#include "base/app_exception.h"
#include "base/stop_signal.h"
#include "platform/child_process_lifetime.h"

#include <QCoro/QCoroProcess>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {
// QProcess reports a missing program only as a generic start failure; callers need to tell
// "not there" apart from "there but unusable" (permissions, bad format).
bool programExists(const QString &program)
{
    // A path with a separator is checked as a file; a bare name must be an executable that
    // QStandardPaths finds.
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        return QFileInfo::exists(program);
    return !QStandardPaths::findExecutable(program).isEmpty();
}
} // namespace

std::shared_ptr<ProcessRunner> ProcessRunner::system()
{
    // One shared runner for the whole process, created on first use.
    static const std::shared_ptr<ProcessRunner> runner = std::make_shared<QProcessRunner>();
    return runner;
}

QCoro::Task<ProcessResult> ProcessRunner::runStoppable(QString program, QStringList arguments,
    QMap<QString, QString> extraEnvironment, std::chrono::milliseconds timeout, std::shared_ptr<StopSignal> stop)
{
    // Already stopped: the program never starts, and the result reports exit code -1.
    if (stop && stop->isStopped()) {
        ProcessResult result;
        result.exitCode = -1;
        result.stopped = true;
        co_return result;
    }
    auto running = run(std::move(program), std::move(arguments), std::move(extraEnvironment), timeout);
    ProcessResult result = co_await running;
    // The base runner cannot kill the child, so this only records whether a stop arrived by the
    // time the run ended.
    result.stopped = stop && stop->isStopped();
    co_return result;
}

std::unique_ptr<QProcess> ProcessRunner::startSession(QString, QStringList, QMap<QString, QString>)
{
    return nullptr;
}

std::unique_ptr<QProcess> QProcessRunner::startSession(
    QString program, QStringList arguments, QMap<QString, QString> extraEnvironment)
{
    auto process = std::make_unique<QProcess>();
    // Without extras, the child inherits this process's environment unchanged.
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            env.insert(it.key(), it.value());
        process->setProcessEnvironment(env);
    }
    process->setProgram(program);
    process->setArguments(arguments);
    ChildProcessLifetime::tieToParent(*process);
    process->start(QIODevice::ReadWrite);
    // Waits up to 30 s. The program's existence is checked only on failure, so the message can
    // tell "not found" apart from other start errors.
    if (!process->waitForStarted(30'000)) {
        if (!programExists(program))
            throw AppException(QStringLiteral("Program not found: ") + program);
        throw AppException(
            QStringLiteral("Failed to start ") + program + QStringLiteral(": ") + process->errorString());
    }
    return process;
}

QCoro::Task<ProcessResult> QProcessRunner::run(
    QString program, QStringList arguments, QMap<QString, QString> extraEnvironment, std::chrono::milliseconds timeout)
{
    auto running
        = runStoppable(std::move(program), std::move(arguments), std::move(extraEnvironment), timeout, nullptr);
    co_return co_await running;
}

QCoro::Task<ProcessResult> QProcessRunner::runStoppable(QString program, QStringList arguments,
    QMap<QString, QString> extraEnvironment, std::chrono::milliseconds timeout, std::shared_ptr<StopSignal> stop)
{
    ProcessResult result;
    if (stop && stop->isStopped()) {
        result.exitCode = -1;
        result.stopped = true;
        co_return result;
    }
    QProcess process;
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
    }
    process.setProgram(program);
    process.setArguments(arguments);
    ChildProcessLifetime::tieToParent(process);

    // Started synchronously: exec happens at once, and awaiting QCoro's start() lets a program
    // that fails to start run into its full timeout instead of reporting the failure.
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(30'000)) {
        if (!programExists(program))
            throw AppException(QStringLiteral("Program not found: ") + program);
        throw AppException(QStringLiteral("Failed to start ") + program + QStringLiteral(": ") + process.errorString());
    }
    // Killed at once when stopped: the wait below then ends with the process.
    const int stopId = stop ? stop->onStop([&process] { process.kill(); }) : 0;
    const bool finished = co_await qCoro(process).waitForFinished(timeout);
    if (stop)
        stop->remove(stopId);
    // A stop wins over a timeout or a normal end: the child is killed if still running, and its
    // output is dropped.
    if (stop && stop->isStopped()) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        result.exitCode = -1;
        result.stopped = true;
        co_return result;
    }
    // A timeout whose child has already exited falls through and is reported as a normal end.
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        throw AppException(program + QStringLiteral(" did not finish within ")
            + QString::number(std::chrono::duration_cast<std::chrono::seconds>(timeout).count())
            + QStringLiteral(" s"));
    }

    // A crash gives -1, because QProcess's exit code only has meaning after a normal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    co_return result;
}
