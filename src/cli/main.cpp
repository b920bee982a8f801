// tallywick-cli: the program's command-line face.
//   tallywick-cli [-v] [--vault DIR] <command> [args...]
#include "cli/cli_command.h"
#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "services/keychain_service.h"
#include "services/local_vault_service.h"
#include "harness/sync_wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {
void printUsage(QTextStream &err)
{
    err << "usage: tallywick-cli [-v] [--vault DIR] <command> [args...]\n\ncommands:\n";
    for (const auto &[name, entry] : CliCommand::all())
        err << "  " << entry.usage << "\n";
    err.flush();
}
} // namespace

int main(int argc, char **argv)
{
    // The tool never shows a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tallywick"));
    QGuiApplication::setApplicationName(QStringLiteral("Tallywick"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QStringList args = app.arguments().mid(1);
    bool verbose = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("-v")) {
            verbose = true;
        } else if (opt == QLatin1String("--vault") && !args.isEmpty()) {
            LocalVaultService::setSessionRootDir(args.takeFirst());
        } else if (opt == QLatin1String("-h") || opt == QLatin1String("--help")) {
            printUsage(err);
            return 0;
        } else {
            err << "Exception: Unknown option: " << opt << "\n";
            printUsage(err);
            return 2;
        }
    }
    DebugLog::setEchoToStderr(verbose);
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    const QString name = args.takeFirst();
    const auto &commands = CliCommand::all();
    const auto it = commands.find(name);
    if (it == commands.end()) {
        err << "Exception: Unknown command: " << name << "\n";
        printUsage(err);
        return 2;
    }

    // The tool's database: in the vault, keyed through the system's credential store.
    AppDatabase database(AppDatabaseOptions{{}, {}, [] { return LocalVaultService().getRootDir(); },
                                            &KeychainService::instance()});
    AppDatabase::setInstance(&database);

    CliContext ctx{args, verbose, out, err};
    int code = 1;
    try {
        if (!LocalVaultService::sessionRootDir().isEmpty())
            LocalVaultService().getRootDir();
        code = syncWait(it->second.handler(ctx));
    } catch (...) {
        out.flush();
        err << exceptionDisplayText(std::current_exception()) << "\n";
        code = 1;
    }
    out.flush();
    err.flush();
    return code;
}
