#include "cli/cli_command.h"
#include "base/app_exception.h"
#include "services/parsing_service.h"

#include <QFile>

#include <cstdio>

namespace {
QByteArray readInput(const QStringList &args)
{
    QFile in;
    if (args.isEmpty()) {
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read standard input: ") + in.errorString());
    } else {
        in.setFileName(args.first());
        if (!in.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Cannot read file: ") + args.first() + QStringLiteral(" (")
                               + in.errorString() + QStringLiteral(")"));
    }
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw AppException(QStringLiteral("Cannot read file: ") + in.fileName() + QStringLiteral(" (")
                           + in.errorString() + QStringLiteral(")"));
    return bytes;
}

QCoro::Task<int> runParse(CliContext &ctx)
{
    if (ctx.args.size() > 1)
        co_return ctx.usageError(QStringLiteral("one file at most"));
    // Reported here rather than thrown: QCoro::waitFor never returns when its task throws.
    try {
        const ParsedFields fields = ParsingService().parse(QString::fromUtf8(readInput(ctx.args)));
        ctx.out << fields.toJsonText() << "\n";
        co_return 0;
    } catch (...) {
        ctx.err << exceptionDisplayText(std::current_exception()) << "\n";
        co_return 1;
    }
}
const CliCommand::Registration reg{
    "parse",
    CliSpec{"[FILE]", "Print the fields picked out of a text as JSON.",
            [](QCommandLineParser &p) {
                p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The text to read; standard input without it."),
                                        QStringLiteral("[FILE]"));
            }},
    runParse};
} // namespace
