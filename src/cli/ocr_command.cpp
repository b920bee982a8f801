#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "services/ocr/ocr_service.h"

namespace {
QCoro::Task<int> runOcr(CliContext &ctx)
{
    if (ctx.args.size() != 1)
        co_return ctx.usageError(
            ctx.args.isEmpty() ? QStringLiteral("a file is needed") : QStringLiteral("one file only"));
    const std::shared_ptr<OcrService> service = ctx.services->makeOcrService();
    OcrService &ocr = *service;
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
const CliCommand::Registration reg {"ocr",
    CliSpec {"FILE", "Print the text Tesseract reads from a PDF or picture.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A PDF, PNG, JPEG, TIFF or BMP file."));
        }},
    runOcr};
} // namespace
