/*
 * Holds the steps the backup and restore commands share: checking for exactly one file argument,
 * and running the work with a passphrase. run creates the work's task, zeroes its local
 * passphrase, awaits the outcome and prints either the done text or the error, ending the progress
 * line in both cases.
 */
#include "cli/backup_run.h"

#include "base/app_exception.h"
#include "cli/backup_progress_line.h"
#include "cli/cli_text.h"

#include <sodium.h>

std::optional<int> BackupRun::checkFileArgument(CliContext &ctx)
{
    // One argument passes; no argument, or any after the first, gives a usage error that names the
    // second argument.
    if (ctx.args.size() == 1)
        return std::nullopt;
    return ctx.usageError(ctx.args.isEmpty()
            ? QStringLiteral("no backup file given")
            : QStringLiteral("unexpected argument '") + ctx.args.at(1) + QStringLiteral("'"));
}

QCoro::Task<int> BackupRun::run(CliContext &ctx, std::optional<QByteArray> passphrase, const char *noPassphrase,
    QString verb, Work work, std::function<QString(const BackupOutcome &)> done)
{
    if (!passphrase) {
        ctx.err << noPassphrase << "\n";
        co_return CliExit::failed;
    }
    BackupProgressLine line(verb);
    // Reported here rather than thrown: QCoro::waitFor never returns when a task throws after it
    // has suspended.
    try {
        // The task is created before the wipe below, so work has been handed its passphrase before
        // the local one is zeroed.
        auto task = work(*passphrase, line.reporter());
        sodium_memzero(passphrase->data(), std::size_t(passphrase->size()));
        const BackupOutcome outcome = co_await task;
        line.finish();
        ctx.out << done(outcome) << "\n";
        co_return CliExit::done;
    } catch (...) {
        // The line is ended before the error, so the message starts on a line of its own.
        line.finish();
        // Standard output is flushed so that anything already written there appears before the
        // error.
        ctx.out.flush();
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}
