#include "cli/cli_command.h"
#include "services/app/notification_service.h"
#include "services/audit/audit_service.h"

namespace {
QCoro::Task<int> runAuditCommand(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    AuditService service(ctx.services->database(), ctx.services->notifications(), ctx.services->vault());
    QTextStream &out = ctx.out;
    const auto onProgress = [&out](double progress, const QString &stage, const QString &) {
        out << QString::number(progress, 'f', 2) << ' ' << stage << '\n';
        out.flush();
    };
    std::exception_ptr error;
    try {
        co_await service.runAudit(onProgress);
    } catch (...) {
        error = std::current_exception();
    }
    out << service.logText() << '\n';
    out.flush();
    if (error)
        std::rethrow_exception(error); // printed as "Exception: " + message, exit code 1
    co_return 0;
}
const CliCommand::Registration reg {
    "audit", CliSpec {"", "Run an audit over the vault and print its log.", {}}, runAuditCommand};
} // namespace
