/*
 * Implements the parse command. It reads one text, from the named file or from standard input,
 * passes it to ParsingService, and prints the picked-out fields as JSON on standard output. More
 * than one argument is a usage error, and any exception from reading or parsing is printed and
 * gives exit code 1.
 */
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "cli/text_input.h"
#include "services/parsing/parsing_service.h"

namespace {
QCoro::Task<int> runParse(CliContext &ctx)
{
    if (ctx.args.size() > 1)
        co_return ctx.usageError(QStringLiteral("one file at most"));
    // Reported here rather than thrown: QCoro::waitFor never returns when its task throws.
    try {
        // readTextInput gets the whole argument list, empty or holding one file name. Its bytes
        // are decoded as UTF-8.
        const ParsedFields fields = ParsingService().parse(QString::fromUtf8(readTextInput(ctx.args)));
        ctx.out << fields.toJsonText() << "\n";
        co_return 0;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return 1;
    }
}
const CliCommand::Registration reg {"parse",
    CliSpec {"[FILE]", "Print the fields picked out of a text as JSON.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("FILE"),
                QStringLiteral("The text to read; standard input without it."), QStringLiteral("[FILE]"));
        },
        VaultUse::none},
    runParse};
} // namespace
