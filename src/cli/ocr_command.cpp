#include "cli/cli_command.h"
#include "base/app_exception.h"
#include "services/ocr_service.h"

namespace {
QCoro::Task<int> runOcr(CliContext &ctx)
{
    if (ctx.args.size() != 1) {
        ctx.err << "usage: tallywick-cli ocr FILE\n";
        co_return 2;
    }
    OcrService ocr;
    // Reported here rather than thrown: QCoro::waitFor never returns when a task throws after
    // it has suspended.
    try {
        const QString text = co_await ocr.extractText(ctx.args.first());
        ctx.out << text << "\n";
        co_return 0;
    } catch (...) {
        ctx.err << exceptionDisplayText(std::current_exception()) << "\n";
        co_return 1;
    }
}
const CliCommand::Registration reg{"ocr", "ocr FILE", runOcr};
} // namespace
