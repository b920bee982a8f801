/*
 * Declares the QProcess-backed runner, which overrides all three ways of running a program.
 */
#pragma once

#include "platform/process_runner.h"

/// ProcessRunner over QProcess and QCoro.
class QProcessRunner : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, QMap<QString, QString> extraEnvironment = {},
        std::chrono::milliseconds timeout = std::chrono::minutes(10)) override;
    // Overridden so that a stop kills the child at once, where the base version only checks before
    // and after the run.
    QCoro::Task<ProcessResult> runStoppable(QString program, QStringList arguments,
        QMap<QString, QString> extraEnvironment, std::chrono::milliseconds timeout,
        std::shared_ptr<StopSignal> stop) override;
    // Returns a started process instead of the base version's null, so callers can hold a session.
    std::unique_ptr<QProcess> startSession(
        QString program, QStringList arguments, QMap<QString, QString> extraEnvironment) override;
};
