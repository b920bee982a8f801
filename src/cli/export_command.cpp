#include "cli/cli_command.h"
#include "base/app_exception.h"
#include "services/summary_generator.h"

namespace {
QCoro::Task<int> runExport(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    const QString date = ctx.value(QStringLiteral("date"));
    SummaryGenerator generator;
    // Reported here rather than thrown: QCoro::waitFor never returns when a task throws after
    // it has suspended.
    try {
        // The task is made before it is awaited: g++ 12 destroys a by-value argument written
        // inside a co_await expression twice.
        auto task = date.isEmpty() ? generator.generateAllDatesMergedPdf([&ctx](int current, int total) {
            ctx.out << "Processing date " << current << " of " << total << "...\n";
            ctx.out.flush();
        })
                                   : generator.generatePdfForDate(date);
        const QString path = co_await std::move(task);
        ctx.out << path << "\n";
        co_return 0;
    } catch (...) {
        ctx.out.flush();
        ctx.err << exceptionDisplayText(std::current_exception()) << "\n";
        co_return 1;
    }
}
const CliCommand::Registration reg{
    "export",
    CliSpec{"[--date YYYY-MM-DD]", "Write the summary PDF of all service dates, or of one.",
            [](QCommandLineParser &p) {
                p.addOption(QCommandLineOption(QStringLiteral("date"),
                                               QStringLiteral("Only this service date, into the summaries folder."),
                                               QStringLiteral("YYYY-MM-DD")));
            }},
    runExport};
} // namespace
