#include "cli/cli_command.h"

namespace {
std::map<QString, CliCommand::Entry> &table()
{
    static std::map<QString, CliCommand::Entry> t;
    return t;
}
} // namespace

CliCommand::Registration::Registration(const char *name, CliSpec info, CliHandler handler)
{
    const QString n = QString::fromUtf8(name);
    const QString syntax = QString::fromUtf8(info.syntax);
    table()[n] = Entry {syntax.isEmpty() ? n : n + QLatin1Char(' ') + syntax, QString::fromUtf8(info.summary),
        std::move(info.declare), false, std::move(handler)};
}

CliCommand::Registration::Registration(const char *name, const char *usage, CliHandler handler)
{
    table()[QString::fromUtf8(name)] = Entry {QString::fromUtf8(usage), QString(), {}, true, std::move(handler)};
}

const std::map<QString, CliCommand::Entry> &CliCommand::all()
{
    return table();
}
