// tallywick-cli: the program's command-line face.
//   tallywick-cli [--vault DIR] [-q] [-v] <command> [options] [arguments]
#include "base/app_exception.h"
#include "base/debug_log.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "harness/sync_wait.h"
#include "platform/local_time_rules.h"
#include "platform/runtime_directory.h"
#include "platform/system_credential_store.h"
#include "services/vault/local_vault_service.h"
#include "services/vault/stale_temp_folders.h"
#include "services/vault/vault_root.h"

#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

namespace {

const QString kProgram = QStringLiteral("tallywick-cli");

// Appended to both the top-level usage and every command's help.
const char *const kExitCodes = "Exit codes: 0 done, 1 failed, 2 wrong usage.\n";

QString versionLine()
{
    return kProgram + QLatin1Char(' ') + QStringLiteral(TALLYWICK_VERSION) + QLatin1Char('\n');
}

// Lists commands from CliCommand::all(). A command that parses itself shows only its usage line.
// Any other shows its usage padded to column 28, then its summary up to the first ". ". For
// example, "  parse [FILE]" is 14 characters, so it is padded to 28 and the summary follows on the
// same line.
QString topUsage()
{
    QString text = QStringLiteral("Usage: tallywick-cli [--vault DIR] [-q] [-v] <command> [options] [arguments]\n\n"
                                  "Checks medical bills on the vault and database the window uses.\n\n"
                                  "Options:\n"
                                  "  -h, --help     Show this help; after a command, that command's help.\n"
                                  "  --version      Show the version.\n"
                                  "  -q, --quiet    Show no progress on standard error.\n"
                                  "  -v, --verbose  Also print the debug log to standard error.\n"
                                  "  --vault <DIR>  Use DIR as the vault root for this run only; a command that\n"
                                  "                 only reads fails when DIR holds no vault.\n\n"
                                  "Commands:\n");
    // The first sentence of each summary; a long usage puts it on the next line.
    constexpr int column = 28;
    for (const auto &[name, entry] : CliCommand::all()) {
        if (entry.parsesItself) {
            text += QStringLiteral("  ") + entry.usage + QLatin1Char('\n');
            continue;
        }
        const qsizetype stop = entry.summary.indexOf(QLatin1String(". "));
        const QString summary = stop < 0 ? entry.summary : entry.summary.left(stop + 1);
        QString line = QStringLiteral("  ") + entry.usage;
        // Usage longer than 26 characters moves the summary to the next line, indented 28 spaces.
        // This keeps at least two spaces between usage and summary.
        if (line.size() > column - 2)
            line += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
        else
            line = line.leftJustified(column);
        text += line + summary + QLatin1Char('\n');
    }
    text += QStringLiteral("\nRun 'tallywick-cli <command> --help' for a command's options.\n")
        + QString::fromLatin1(kExitCodes);
    return text;
}

/// The command's parser: its own options and arguments plus -h/--help and --version.
void declareCommand(QCommandLineParser &parser, const CliCommand::Entry &entry)
{
    // A single dash followed by a word, such as -search, is read as the long option --search
    // rather than as letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(entry.summary);
    parser.addOption(
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")));
    parser.addOption(QCommandLineOption(QStringLiteral("version"), QStringLiteral("Show the version.")));
    // A command may declare no options of its own, so the declare callback can be empty.
    if (entry.declare)
        entry.declare(parser);
}

// Help text begins with "Usage: " and the real argv[0]. That prefix is replaced with "Usage:
// tallywick-cli <name>" and the exit-code line is appended. A usage line that does not start with
// the prefix is kept as it is.
QString commandHelp(const QString &name, const QCommandLineParser &parser)
{
    // QCommandLineParser writes "Usage: <argv[0]> [options] <arguments>"; the command goes first.
    QString text = parser.helpText();
    const QString generic = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    QString usageLine = text.left(end);
    if (usageLine.startsWith(generic))
        usageLine = QStringLiteral("Usage: tallywick-cli ") + name + usageLine.mid(generic.size());
    return usageLine + text.mid(end) + QLatin1Char('\n') + QString::fromLatin1(kExitCodes);
}

} // namespace

int main(int argc, char **argv)
{
    // The tool never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    LocalTimeRules::readOnce();
    RuntimeDirectory::prepare();
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tallywick"));
    QGuiApplication::setApplicationName(QStringLiteral("Tallywick"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    // Writes the message and the full top-level usage to standard error and yields the usage exit
    // code.
    auto usageError = [&](const QString &message) {
        err << kProgram << ": " << message << "\n\n" << topUsage();
        err.flush();
        return CliExit::usage;
    };

    // Global options come before the command; everything after it belongs to the command.
    QCommandLineParser global;
    // Once the command name appears as the first positional argument, everything after it, options
    // included, stays positional for the command's own parser. For example, "-q list --sort
    // views_desc" sets quiet and leaves ["list", "--sort", "views_desc"].
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help texts stay empty because topUsage writes its own help.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption versionOption(QStringLiteral("version"), QString());
    const QCommandLineOption verboseOption({QStringLiteral("v"), QStringLiteral("verbose")}, QString());
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")}, QString());
    const QCommandLineOption vaultOption(QStringLiteral("vault"), QString(), QStringLiteral("DIR"));
    global.addOptions({helpOption, versionOption, verboseOption, quietOption, vaultOption});
    // Uses parse() rather than process(), so a bad global option is reported with the usage text
    // and the usage exit code.
    if (!global.parse(app.arguments()))
        return usageError(global.errorText());
    if (global.isSet(helpOption)) {
        out << topUsage();
        return CliExit::done;
    }
    if (global.isSet(versionOption)) {
        out << versionLine();
        return CliExit::done;
    }
    const bool verbose = global.isSet(verboseOption);
    DebugLog::setEchoToStderr(verbose);
    // The vault root changes for this run only.
    if (global.isSet(vaultOption))
        LocalVaultService::setSessionRootDir(global.value(vaultOption));

    QStringList args = global.positionalArguments();
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString name = args.takeFirst();
    const auto &commands = CliCommand::all();
    const auto it = commands.find(name);
    if (it == commands.end())
        return usageError(QStringLiteral("unknown command '") + name + QStringLiteral("'"));
    const CliCommand::Entry &entry = it->second;

    QCommandLineParser parser;
    // Starts with the raw arguments, no parser and no services. A command that parses itself keeps
    // the raw arguments.
    CliContext ctx {args, verbose, global.isSet(quietOption), out, err, nullptr, name, nullptr};
    if (!entry.parsesItself) {
        declareCommand(parser, entry);
        // kProgram is prepended because QCommandLineParser takes the first element as the program
        // name. The real argv[0] is still what helpText prints.
        const bool parsed = parser.parse(QStringList {kProgram} + args);
        if (parsed && parser.isSet(QStringLiteral("help"))) {
            out << commandHelp(name, parser);
            return CliExit::done;
        }
        if (parsed && parser.isSet(QStringLiteral("version"))) {
            out << versionLine();
            return CliExit::done;
        }
        if (!parsed) {
            err << kProgram << ' ' << name << ": " << parser.errorText() << "\n\n" << commandHelp(name, parser);
            err.flush();
            return CliExit::usage;
        }
        ctx.args = parser.positionalArguments();
        ctx.options = &parser;
        // Arguments to a command that takes none are wrong usage, said before anything else (a
        // missing vault included); the help lists the arguments a command takes.
        if (!ctx.args.isEmpty() && !parser.helpText().contains(QStringLiteral("\nArguments:\n"))) {
            ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
            err << "\n" << commandHelp(name, parser);
            err.flush();
            return CliExit::usage;
        }
        // Likewise a command called without the argument its usage line requires.
        if (ctx.args.isEmpty()) {
            // The first usage word is skipped. A word that starts with '[' or '-', or ends with
            // ']', counts as optional; the first remaining word is reported as needed.
            for (const QString &word : entry.usage.split(QLatin1Char(' ')).mid(1)) {
                if (word.startsWith(QLatin1Char('[')) || word.startsWith(QLatin1Char('-')) || word.endsWith(u']'))
                    continue;
                // The returned code is not used; CliExit::usage is returned below, after the
                // command's help.
                ctx.usageError(word + QStringLiteral(" is needed"));
                err << "\n" << commandHelp(name, parser);
                err.flush();
                return CliExit::usage;
            }
        }
    }

    // Rendered pages left in the temporary folder by a run that was killed.
    StaleTempFolders::sweep();

    // The tool's services: its database in the vault, keyed through the system's credential store.
    ctx.services = std::make_unique<CliServices>(PrefsService(), SystemCredentialStore::make());

    // Whether the vault existed is recorded before any handler runs, so it reflects the state
    // before the command.
    ctx.hadVault = VaultRoot::holdsVault(VaultRoot::path(ctx.services->prefs()));
    // Only commands that only read are stopped here; the others run whether or not a vault is
    // present.
    if (entry.vault == VaultUse::reads && !ctx.existingVault()) {
        err.flush();
        return CliExit::failed;
    }
    int code = CliExit::failed;
    try {
        // Blocks until the handler's task ends. An exception escaping it is printed after flushing
        // standard output and becomes a failure.
        code = syncWait(entry.handler(ctx));
    } catch (...) {
        out.flush();
        err << CliText::error(std::current_exception()) << "\n";
        code = CliExit::failed;
    }
    // Runs whatever the handler returned, failures included.
    if (entry.vault == VaultUse::creates)
        ctx.announceNewVault();
    // ctx.options is set only for commands parsed here, so a command that parses itself gets no
    // help appended.
    if (code == CliExit::usage && ctx.options) {
        // The command refused its arguments (a missing file name, a bad value): show how to call it.
        err << "\n" << commandHelp(name, parser);
    }
    out.flush();
    err.flush();
    return code;
}
