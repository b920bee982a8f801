#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>

/// What a subcommand of tallywick-cli receives.
struct CliContext {
    QStringList args;   // the subcommand's own arguments
    bool verbose = false;
    QTextStream &out;
    QTextStream &err;
};

using CliHandler = std::function<QCoro::Task<int>(CliContext &)>;

/// The table of subcommands. Each subcommand registers itself from its own file:
///     static const CliCommand::Registration reg{"status", "usage", handler};
class CliCommand {
public:
    struct Entry {
        QString usage;
        CliHandler handler;
    };
    struct Registration {
        Registration(const char *name, const char *usage, CliHandler handler);
    };
    static const std::map<QString, Entry> &all();
};
