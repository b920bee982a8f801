/*
 * Registers the "audit" command, which takes no arguments, runs an audit over the vault, draws its
 * stages on a progress line and then prints the audit's log. The log is printed whether the audit
 * succeeds or fails; on failure the error follows on standard error and the command exits with the
 * failed code.
 */
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "cli/progress_line.h"
#include "services/app/notification_service.h"
#include "services/audit/audit_service.h"

namespace {
QCoro::Task<int> runAuditCommand(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    AuditService service(ctx.services->database(), ctx.services->notifications(), ctx.services->vault());
    // The stages as they go on standard error; the log, which names them again, on standard output.
    ProgressLine progress(ctx.err, ProgressLine::modeFor(ctx.quiet));
    // The third argument is ignored; only the fraction and the stage reach the line.
    const auto onProgress
        = [&progress](double fraction, const QString &stage, const QString &) { progress.step(fraction, stage); };
    std::exception_ptr error;
    try {
        co_await service.runAudit(onProgress);
    } catch (...) {
        error = std::current_exception();
    }
    // Ended before the log is printed, so the progress line on standard error is closed first.
    progress.finish();
    ctx.out << service.logText() << '\n';
    ctx.out.flush();
    if (error) {
        ctx.err << CliText::error(error) << "\n";
        co_return CliExit::failed;
    }
    co_return CliExit::done;
}
const CliCommand::Registration reg {"audit",
    CliSpec {"", "Run an audit over the vault's documents and print its log; the findings are then in 'flags'.", {}},
    runAuditCommand};
} // namespace
