#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "cli/progress_line.h"
#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "services/reports/summary_generator.h"

#include <QDate>
#include <QRegularExpression>

namespace {
// Only a day of the calendar in the stored form names a visit: 2024-6-2 or 2024-13-45 would
// write a summary of nothing under a name that looks like a date.
bool isCalendarDay(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return form.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

QCoro::Task<int> runExport(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    const QString date = ctx.value(QStringLiteral("date"));
    if (ctx.isSet(QStringLiteral("date")) && !isCalendarDay(date))
        co_return ctx.usageError(QStringLiteral("Not a date in the form YYYY-MM-DD: ") + date);
    SummaryGenerator generator(ctx.services->database(), ctx.services->vault());
    // Reported here rather than thrown: QCoro::waitFor never returns when a task throws after
    // it has suspended.
    try {
        if (!date.isEmpty()) {
            // A day with no documents would give a summary of nothing.
            BillsDao billsDao(ctx.services->database());
            EobsDao eobsDao(ctx.services->database());
            auto billsTask = billsDao.getBillsForVisit(date);
            const std::vector<BillsLocalData> bills = co_await std::move(billsTask);
            auto eobsTask = eobsDao.getEobsForVisit(date);
            const std::vector<EobsLocalData> eobs = co_await std::move(eobsTask);
            if (bills.empty() && eobs.empty()) {
                ctx.err << "No bill or EOB has the service date " << date << "; no summary was written.\n";
                co_return CliExit::failed;
            }
        }
        ProgressLine progress(ctx.err, ProgressLine::modeFor(ctx.quiet));
        // The task is made before it is awaited: g++ 12 destroys a by-value argument written
        // inside a co_await expression twice.
        auto task = date.isEmpty() ? generator.generateAllDatesMergedPdf([&progress](int current, int total) {
            progress.update(current, total, QStringLiteral("service dates written"));
        })
                                   : generator.generatePdfForDate(date);
        const QString path = co_await std::move(task);
        progress.finish();
        ctx.out << path << "\n";
        co_return CliExit::done;
    } catch (...) {
        ctx.out.flush();
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}
const CliCommand::Registration reg {"export",
    CliSpec {"[--date YYYY-MM-DD]", "Write the summary PDF of all service dates, or of one, and print its path.",
        [](QCommandLineParser &p) {
            p.addOption(QCommandLineOption(QStringLiteral("date"),
                QStringLiteral("Only this service date, into the vault's _Summaries folder (all dates go "
                               "into _Exports)."),
                QStringLiteral("YYYY-MM-DD")));
        }},
    runExport};
} // namespace
