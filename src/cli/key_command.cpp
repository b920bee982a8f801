// tallywick-cli key code | key recover
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "cli/passphrase_input.h"
#include "services/security/key_recovery.h"
#include "services/security/keychain_service.h"
#include "services/security/recovery_code.h"

#include <QFileInfo>

namespace {

// Needs an existing vault and fails otherwise. It awaits the keychain lookup, treats a store error
// and a missing key as failures with their own messages, and turns a found key into its recovery
// code.
QCoro::Task<int> showCode(CliContext &ctx)
{
    if (!ctx.existingVault())
        co_return CliExit::failed;
    auto looking = ctx.services->keychain().lookUpDbKey();
    const KeychainService::Lookup key = co_await looking;
    if (key.result != DbKeyLookup::Found) {
        ctx.err << (key.result == DbKeyLookup::StoreError
                ? QStringLiteral("The keyring could not be read (") + key.error + QStringLiteral(").")
                : QStringLiteral("The database key is not in the keyring; give its recovery code back with "
                                 "'tallywick-cli key recover'."))
                << "\n";
        co_return CliExit::failed;
    }
    // The code alone goes to standard output and the warning to standard error, so redirecting
    // standard output captures only the code.
    ctx.out << RecoveryCode::fromKey(key.key) << "\n";
    ctx.err << "Keep this code on paper, away from this computer: it opens the database.\n";
    co_return CliExit::done;
}

// The database file is checked before the code is asked for, so nobody types a code for a vault
// without a database. Any exception from the recovery is printed here and gives a failure.
QCoro::Task<int> recover(CliContext &ctx)
{
    KeyRecovery recovery(ctx.services->keychain(), ctx.services->vault());
    if (!QFileInfo(recovery.databasePath()).isFile()) {
        ctx.err << "There is no database at " << recovery.databasePath() << "; choose its vault with --vault.\n";
        co_return CliExit::failed;
    }
    const std::optional<QByteArray> code = PassphraseInput::read("Recovery code: ");
    if (!code) {
        ctx.err << "No recovery code was given; nothing was stored.\n";
        co_return CliExit::failed;
    }
    try {
        auto recovering = recovery.recover(QString::fromUtf8(*code));
        co_await recovering;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
    ctx.out << "The database key is back in the keyring.\n";
    co_return CliExit::done;
}

// Takes exactly one argument, 'code' or 'recover'. Every non-done result of 'recover' gets the
// noWayBack text after its own message, including a missing database or an empty input. An
// exception from either action ends as a failure.
QCoro::Task<int> runKey(CliContext &ctx)
{
    const QString action = ctx.args.value(0);
    if (ctx.args.size() != 1 || (action != QLatin1String("code") && action != QLatin1String("recover")))
        co_return ctx.usageError(QStringLiteral("say 'code' or 'recover'"));
    try {
        auto task = action == QLatin1String("code") ? showCode(ctx) : recover(ctx);
        const int code = co_await task;
        if (code != CliExit::done && action == QLatin1String("recover"))
            ctx.err << KeyRecovery::noWayBack() << "\n";
        co_return code;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}
// Uses VaultUse::none, so main never stops this command for a missing vault; showCode makes its
// own existingVault check.
const CliCommand::Registration reg {"key",
    CliSpec {"code|recover",
        "Print the database key's recovery code, or take a recovery code back into the keyring (read from "
        "standard input when it is not a terminal, otherwise asked).",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("ACTION"),
                QStringLiteral("code: print the recovery code; recover: store the key of a "
                               "recovery code."));
        },
        VaultUse::none},
    runKey};
} // namespace
