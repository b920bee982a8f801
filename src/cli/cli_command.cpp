#include "cli/cli_command.h"

namespace {
std::map<QString, CliCommand::Entry> &table()
{
    static std::map<QString, CliCommand::Entry> t;
    return t;
}
} // namespace

CliCommand::Registration::Registration(const char *name, const char *usage, CliHandler handler)
{
    table()[QString::fromUtf8(name)] = Entry{QString::fromUtf8(usage), std::move(handler)};
}

const std::map<QString, CliCommand::Entry> &CliCommand::all() { return table(); }
