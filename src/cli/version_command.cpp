/*
 * Prints the program name and the build's TALLYWICK_VERSION; any argument is a usage error, and no
 * vault is needed.
 */
#include "cli/cli_command.h"

#include <QCoreApplication>

namespace {
QCoro::Task<int> runVersion(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    ctx.out << "tallywick-cli " << QStringLiteral(TALLYWICK_VERSION) << "\n";
    co_return 0;
}
const CliCommand::Registration reg {"version", CliSpec {"", "Show the version.", {}, VaultUse::none}, runVersion};
} // namespace
