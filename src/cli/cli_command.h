#pragma once

#include "cli/cli_services.h"

#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>
#include <memory>
#include <optional>

/// Exit codes of tallywick-cli.
namespace CliExit {
constexpr int done = 0;
constexpr int failed = 1;
constexpr int usage = 2;
} // namespace CliExit

/// What a command needs of the vault. A command that only reads fails on a folder that holds no
/// vault rather than making an empty one there (a mistyped --vault would otherwise look like a
/// vault with nothing in it).
enum class VaultUse {
    none, // never touches the vault
    reads, // needs one: "No vault at DIR" without
    creates, // makes one when the folder holds none, and says so
};

/// What a subcommand of tallywick-cli receives.
struct CliContext {
    QStringList args; // the subcommand's positional arguments (all its arguments when it parses them itself)
    bool verbose = false;
    bool quiet = false; // no progress on standard error
    QTextStream &out;
    QTextStream &err;
    /// The subcommand's parsed options, when it declared them.
    const QCommandLineParser *options = nullptr;
    QString command;
    /// The run's services, built by the tool before the command starts; the context owns them.
    std::unique_ptr<CliServices> services;

    bool isSet(const QString &option) const { return options && options->isSet(option); }
    QString value(const QString &option) const { return options ? options->value(option) : QString(); }
    /// Reports arguments the command cannot take; the command's usage follows. Returns the exit code.
    int usageError(const QString &message) const
    {
        err << "tallywick-cli " << command << ": " << message << "\n";
        return CliExit::usage;
    }
    /// The vault root of this run, when it holds a vault; otherwise reports "No vault at DIR"
    /// (nothing is created) and returns none.
    std::optional<QString> existingVault() const;
    /// Says "Created a new vault at DIR." once, when the run made the vault it found missing.
    void announceNewVault();
    /// Whether the run's vault root held a vault when the run began.
    bool hadVault = true;
    bool newVaultAnnounced = false;
};

using CliHandler = std::function<QCoro::Task<int>(CliContext &)>;

/// How a subcommand is called: the text after its name in the usage line, a one-line summary,
/// and its options and positional arguments for the parser (-h/--help and --version are added
/// to every command).
struct CliSpec {
    const char *syntax;
    const char *summary;
    std::function<void(QCommandLineParser &)> declare;
    VaultUse vault = VaultUse::reads;
};

/// The table of subcommands. Each subcommand registers itself from its own file:
///     static const CliCommand::Registration reg{"status", CliSpec{"", "summary", {}}, handler};
class CliCommand {
public:
    struct Entry {
        QString usage; // "import [--yes] FILE..." or the whole line of a self-parsing command
        QString summary;
        std::function<void(QCommandLineParser &)> declare;
        bool parsesItself = false;
        CliHandler handler;
        VaultUse vault = VaultUse::reads;
    };
    struct Registration {
        Registration(const char *name, CliSpec info, CliHandler handler);
        /// A command that parses its own arguments; `usage` is its line in the command list.
        Registration(const char *name, const char *usage, CliHandler handler);
    };
    static const std::map<QString, Entry> &all();
};
