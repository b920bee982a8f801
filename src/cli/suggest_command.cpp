/*
 * Reads one text from FILE or standard input, asks TotalSuggester for the total it finds, and
 * prints that as JSON. The exit code is 0, or 1 with the error text when reading or suggesting
 * throws.
 */
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "cli/text_input.h"
#include "services/parsing/total_suggester.h"

namespace {
QCoro::Task<int> runSuggest(CliContext &ctx)
{
    if (ctx.args.size() > 1)
        co_return ctx.usageError(QStringLiteral("one file at most"));
    // Reported here rather than thrown: QCoro::waitFor never returns when its task throws.
    try {
        // readTextInput throws for an unreadable file, a PDF, a picture or input holding a NUL
        // byte; that exception is caught below.
        const QString text = QString::fromUtf8(readTextInput(ctx.args));
        ctx.out << TotalSuggester::toJsonText(TotalSuggester::suggest(text)) << "\n";
        co_return 0;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return 1;
    }
}
const CliCommand::Registration reg {"suggest",
    CliSpec {"[FILE]", "Print the total a text asks the patient for, from its labelled line, as JSON.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("FILE"),
                QStringLiteral("The text to read; standard input without it."), QStringLiteral("[FILE]"));
        },
        VaultUse::none},
    runSuggest};
} // namespace
