// tallywick-cli backup FILE
#include "base/app_exception.h"
#include "cli/backup_progress_line.h"
#include "cli/cli_command.h"
#include "cli/passphrase_input.h"
#include "services/backup/backup_service.h"

#include <QLocale>

#include <sodium.h>

namespace {
QCoro::Task<int> runBackup(CliContext &ctx)
{
    if (ctx.args.size() != 1)
        co_return ctx.usageError(ctx.args.isEmpty()
                ? QStringLiteral("no backup file given")
                : QStringLiteral("unexpected argument '") + ctx.args.at(1) + QStringLiteral("'"));
    std::optional<QByteArray> passphrase = PassphraseInput::readNew(ctx.err);
    if (!passphrase) {
        ctx.err << "No passphrase was given; no backup was written.\n";
        co_return CliExit::failed;
    }
    BackupService service(ctx.services->database(), ctx.services->keychain(), ctx.services->vault());
    BackupProgressLine line(QStringLiteral("Backing up"));
    // Reported here rather than thrown: QCoro::waitFor never returns when a task throws after it
    // has suspended.
    try {
        auto task = service.backup(ctx.args.first(), *passphrase, line.reporter());
        sodium_memzero(passphrase->data(), std::size_t(passphrase->size()));
        const BackupOutcome outcome = co_await task;
        line.finish();
        ctx.out << "Backup written: " << outcome.path << " (" << outcome.files << " files, "
                << QLocale::c().formattedDataSize(outcome.bytes) << ")\n";
        co_return CliExit::done;
    } catch (...) {
        line.finish();
        ctx.out.flush();
        ctx.err << exceptionDisplayText(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}
const CliCommand::Registration reg {"backup",
    CliSpec {"FILE",
        "Write the database, its key and every document of the vault into one encrypted file. The "
        "passphrase is read from standard input when it is not a terminal, otherwise asked twice.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The backup file to write."));
        }},
    runBackup};
} // namespace
