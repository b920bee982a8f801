#include "cli/cli_command.h"

#include <QCoreApplication>

namespace {
QCoro::Task<int> runVersion(CliContext &ctx)
{
    ctx.out << "tallywick-cli " << QStringLiteral(TALLYWICK_VERSION) << "\n";
    co_return 0;
}
const CliCommand::Registration reg{"version", "version", runVersion};
} // namespace
