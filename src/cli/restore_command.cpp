// tallywick-cli restore [--vault DIR] FILE
#include "base/app_exception.h"
#include "cli/backup_progress_line.h"
#include "cli/cli_command.h"
#include "cli/passphrase_input.h"
#include "services/backup/backup_service.h"

#include <QLocale>

#include <sodium.h>

namespace {
QCoro::Task<int> runRestore(CliContext &ctx)
{
    if (ctx.args.size() != 1)
        co_return ctx.usageError(ctx.args.isEmpty()
                ? QStringLiteral("no backup file given")
                : QStringLiteral("unexpected argument '") + ctx.args.at(1) + QStringLiteral("'"));
    // The vault this run uses, unless another folder is named for the restore.
    const QString vault
        = ctx.isSet(QStringLiteral("vault")) ? ctx.value(QStringLiteral("vault")) : ctx.services->vault().getRootDir();
    std::optional<QByteArray> passphrase = PassphraseInput::read("Passphrase of the backup: ");
    if (!passphrase) {
        ctx.err << "No passphrase was given; nothing was restored.\n";
        co_return CliExit::failed;
    }
    BackupService service(ctx.services->database(), ctx.services->keychain(), ctx.services->vault());
    BackupProgressLine line(QStringLiteral("Restoring"));
    try {
        auto task = service.restore(ctx.args.first(), *passphrase, vault, line.reporter());
        sodium_memzero(passphrase->data(), std::size_t(passphrase->size()));
        const BackupOutcome outcome = co_await task;
        line.finish();
        ctx.out << "Restored into " << outcome.path << " (" << outcome.files << " files, "
                << QLocale::c().formattedDataSize(outcome.bytes) << "); the database key is in the keyring.\n";
        co_return CliExit::done;
    } catch (...) {
        line.finish();
        ctx.out.flush();
        ctx.err << exceptionDisplayText(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}
const CliCommand::Registration reg {"restore",
    CliSpec {"[--vault DIR] FILE",
        "Restore a backup into an empty vault folder and put its database key into the keyring. The "
        "passphrase is read from standard input when it is not a terminal, otherwise asked.",
        [](QCommandLineParser &p) {
            p.addOption(QCommandLineOption(QStringLiteral("vault"),
                QStringLiteral("Restore into DIR instead of the vault root (it must "
                               "hold no file)."),
                QStringLiteral("DIR")));
            p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The backup file to read."));
        }},
    runRestore};
} // namespace
