// tallywick-cli backup FILE
#include "cli/backup_run.h"
#include "cli/cli_command.h"
#include "cli/passphrase_input.h"
#include "services/backup/backup_service.h"

#include <QLocale>

namespace {
// Checks for a single FILE argument, asks PassphraseInput for a new passphrase and passes both to
// BackupRun, which prints the outcome or the failure.
QCoro::Task<int> runBackup(CliContext &ctx)
{
    if (const std::optional<int> usage = BackupRun::checkFileArgument(ctx))
        co_return *usage;
    BackupService service(ctx.services->database(), ctx.services->keychain(), ctx.services->vault());
    // checkFileArgument lets the command through only with exactly one argument, so first()
    // exists.
    const QString file = ctx.args.first();
    // readNew runs before run is called, so the passphrase is read before any work starts; an
    // empty answer makes run print the message and fail.
    auto running = BackupRun::run(
        ctx, PassphraseInput::readNew(ctx.err), "No passphrase was given; no backup was written.",
        QStringLiteral("Backing up"),
        [&](QByteArray passphrase, BackupProgressFn progress) {
            // Captures service and file by reference; both stay alive until the await on running
            // below is done.
            return service.backup(file, std::move(passphrase), std::move(progress));
        },
        [](const BackupOutcome &outcome) -> QString {
            // The byte count goes through the C locale's formattedDataSize, so it reads the same
            // on every system.
            return QStringLiteral("Backup written: ") + outcome.path + QStringLiteral(" (")
                + QString::number(outcome.files) + QStringLiteral(" files, ")
                + QLocale::c().formattedDataSize(outcome.bytes) + QStringLiteral(")");
        });
    // Awaited here, so service, file and the lambdas outlive the task.
    co_return co_await running;
}
const CliCommand::Registration reg {"backup",
    CliSpec {"FILE",
        "Write the database, its key and every document of the vault into one encrypted file. The "
        "passphrase is read from standard input when it is not a terminal, otherwise asked twice.",
        [](QCommandLineParser &p) {
            // The argument shown in the help; checkFileArgument is what enforces it.
            p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The backup file to write."));
        }},
    runBackup};
} // namespace
