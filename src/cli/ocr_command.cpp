#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "services/intake/document_file_check.h"
#include "services/ocr/ocr_service.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

namespace {
QCoro::Task<int> runOcr(CliContext &ctx)
{
    if (ctx.args.size() != 1)
        co_return ctx.usageError(
            ctx.args.isEmpty() ? QStringLiteral("a file is needed") : QStringLiteral("one file only"));
    const QString file = ctx.args.first();
    const std::shared_ptr<OcrService> service = ctx.services->makeOcrService();
    OcrService &ocr = *service;
    // Reported here rather than thrown: QCoro::waitFor never returns when a task throws after
    // it has suspended.
    try {
        // Only a document is read: a text file's words would otherwise be taken for a file name.
        QFuture<std::optional<QString>> checking
            = QtConcurrent::run([file] { return DocumentFileCheck::refusal(file); });
        if (const std::optional<QString> refusal = co_await checking) {
            ctx.err << file << " " << *refusal << ".\n";
            co_return CliExit::failed;
        }
        const QString text = co_await ocr.extractText(file);
        ctx.out << text << "\n";
        co_return CliExit::done;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}
const CliCommand::Registration reg {"ocr",
    CliSpec {"FILE", "Print the text Tesseract reads from a PDF or picture.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A PDF, PNG, JPEG, TIFF or BMP file."));
        },
        VaultUse::none},
    runOcr};
} // namespace
