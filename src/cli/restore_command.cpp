// tallywick-cli restore [--vault DIR] FILE
#include "cli/backup_run.h"
#include "cli/cli_command.h"
#include "cli/passphrase_input.h"
#include "services/backup/backup_service.h"

#include <QLocale>

namespace {
// Returns the usage exit code from checkFileArgument when it gives one; otherwise the exit code
// that the task from BackupRun::run ends with.
QCoro::Task<int> runRestore(CliContext &ctx)
{
    // A value here means the FILE argument could not be used, and that code ends the run before
    // any service is built.
    if (const std::optional<int> usage = BackupRun::checkFileArgument(ctx))
        co_return *usage;
    // The vault this run uses, unless another folder is named for the restore.
    const QString vault
        = ctx.isSet(QStringLiteral("vault")) ? ctx.value(QStringLiteral("vault")) : ctx.services->vault().getRootDir();
    // It lives on this coroutine's frame, and the restore lambda below captures it by reference,
    // so the task must be awaited before the frame ends.
    BackupService service(ctx.services->database(), ctx.services->keychain(), ctx.services->vault());
    const QString file = ctx.args.first();
    // The task is kept in a variable first and only awaited at the end.
    auto running = BackupRun::run(
        ctx, PassphraseInput::read("Passphrase of the backup: "), "No passphrase was given; nothing was restored.",
        QStringLiteral("Restoring"),
        [&](QByteArray passphrase, BackupProgressFn progress) {
            // The passphrase and progress callback are moved in.
            return service.restore(file, std::move(passphrase), vault, std::move(progress));
        },
        [](const BackupOutcome &outcome) -> QString {
            // For example, "Restored into /v (12 files, 3.42 KiB); …", where the C locale's
            // formattedDataSize gives the size.
            return QStringLiteral("Restored into ") + outcome.path + QStringLiteral(" (")
                + QString::number(outcome.files) + QStringLiteral(" files, ")
                + QLocale::c().formattedDataSize(outcome.bytes)
                + QStringLiteral("); the database key is in the keyring.");
        });
    co_return co_await running;
}
const CliCommand::Registration reg {"restore",
    CliSpec {"[--vault DIR] FILE",
        "Restore a backup into an empty vault folder and put its database key into the keyring. The "
        "passphrase is read from standard input when it is not a terminal, otherwise asked.",
        [](QCommandLineParser &p) {
            // Without this option the target is the vault's root folder.
            p.addOption(QCommandLineOption(QStringLiteral("vault"),
                QStringLiteral("Restore into DIR instead of the vault root (it must "
                               "hold no file)."),
                QStringLiteral("DIR")));
            p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The backup file to read."));
        },
        VaultUse::creates},
    runRestore};
} // namespace
