// tallywick-cli's command line: help and version everywhere, refused options, exit codes, and a
// quiet run without a session's runtime folder.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Holds one finished run of the tool; exitCode stays -1 unless the process ended normally, so a
// crash never passes as 0, 1 or 2.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// Starts the real binary with the given environment, waits up to 60 seconds, and collects both
// output streams as UTF-8. Standard input is the null device, so anything the tool tries to read
// sees end of input at once and cannot wait on the test.
CliRun run(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(TALLYWICK_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return CliRun {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

/// The commands as the top-level help lists them.
QStringList listedCommands()
{
    // Scans the top-level help: every line after "Commands:" indented by exactly two spaces opens
    // a command, and its first word is the name, so "  list ..." gives "list".
    const CliRun help = run({QStringLiteral("--help")});
    QStringList commands;
    bool inList = false;
    for (const QString &line : help.out.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("Commands:")) {
            inList = true;
        } else if (inList && line.startsWith(QLatin1String("  "))) {
            // A command's line; deeper lines carry the summary of a long one.
            if (!line.startsWith(QLatin1String("   ")))
                commands << line.trimmed().section(QLatin1Char(' '), 0, 0);
        } else if (inList) {
            // The first line after the list that is not indented, such as the blank line before
            // the exit codes, ends the scan, so indented lines of later sections are never taken
            // as commands.
            break;
        }
    }
    return commands;
}

TEST(CliUsageTest, TopLevelHelpAndVersion)
{
    // Both spellings must print the same kind of help on standard output, exit 0 and write nothing
    // to standard error.
    for (const char *flag : {"--help", "-h"}) {
        const CliRun help = run({QString::fromLatin1(flag)});
        EXPECT_EQ(help.exitCode, 0) << flag;
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: tallywick-cli "))) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("Exit codes: 0 done, 1 failed, 2 wrong usage."))) << flag;
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    }
    const QStringList commands = listedCommands();
    // Only membership is checked, so the help may list more commands than these sixteen.
    for (const char *expected : {"audit", "backup", "check", "export", "flags", "import", "key", "list", "ocr", "parse",
             "restore", "rules", "show", "status", "suggest", "version"})
        EXPECT_TRUE(commands.contains(QString::fromLatin1(expected)))
            << expected << " in " << commands.join(u' ').toStdString();

    const CliRun version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QString::fromUtf8("tallywick-cli " TALLYWICK_VERSION "\n"));
}

// Each command runs against an empty temporary vault, so one that acts instead of printing help
// leaves traces there, which the checks after the loop look for.
TEST(CliUsageTest, EveryCommandHasHelpAndVersionAndDoesNothingElse)
{
    QTemporaryDir vault;
    const QStringList commands = listedCommands();
    ASSERT_FALSE(commands.isEmpty());
    for (const QString &command : commands) {
        const CliRun help = run({QStringLiteral("--vault"), vault.path(), command, QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0) << command.toStdString() << ": " << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: tallywick-cli ") + command))
            << command.toStdString() << ":\n"
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("--help"))) << command.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("Exit codes: 0 done, 1 failed, 2 wrong usage.")))
            << command.toStdString();

        // The version run has no --vault and must print the same line as the top-level --version.
        const CliRun version = run({command, QStringLiteral("--version")});
        EXPECT_EQ(version.exitCode, 0) << command.toStdString();
        EXPECT_EQ(version.out, QString::fromUtf8("tallywick-cli " TALLYWICK_VERSION "\n")) << command.toStdString();
    }
    // "import --help" used to import a file named "--help": nothing may have been stored.
    EXPECT_TRUE(QDir(vault.path() + QStringLiteral("/_BillingDocs"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
    // Help runs must not even create the database file.
    EXPECT_FALSE(QFile::exists(vault.path() + QStringLiteral("/tallywick.db")));
}

TEST(CliUsageTest, WrongUsageShowsTheUsageAndExitsWithTwo)
{
    // An empty message is contained in any standard error, so those rows check only the exit code,
    // the empty standard output and which command's usage is shown.
    const struct {
        QStringList args;
        const char *message;
        const char *usage;
    } cases[] = {
        {{QStringLiteral("--bogus")}, "Unknown option 'bogus'", "Usage: tallywick-cli "},
        {{}, "no command given", "Usage: tallywick-cli "},
        {{QStringLiteral("frobnicate")}, "unknown command 'frobnicate'", "Usage: tallywick-cli "},
        {{QStringLiteral("list"), QStringLiteral("--bogus")}, "Unknown option 'bogus'", "Usage: tallywick-cli list"},
        {{QStringLiteral("import"), QStringLiteral("--bogus"), QStringLiteral("a.pdf")}, "Unknown option 'bogus'",
            "Usage: tallywick-cli import"},
        {{QStringLiteral("export"), QStringLiteral("--date")}, "Missing value after '--date'",
            "Usage: tallywick-cli export"},
        {{QStringLiteral("ocr")}, "", "Usage: tallywick-cli ocr"},
        {{QStringLiteral("ocr"), QStringLiteral("a.png"), QStringLiteral("b.png")}, "", "Usage: tallywick-cli ocr"},
        {{QStringLiteral("status"), QStringLiteral("extra")}, "", "Usage: tallywick-cli status"},
        {{QStringLiteral("check"), QStringLiteral("extra")}, "unexpected argument 'extra'",
            "Usage: tallywick-cli check"},
        {{QStringLiteral("check"), QStringLiteral("--fix")}, "Unknown option 'fix'", "Usage: tallywick-cli check"},
    };
    // Every wrong usage must exit with 2, print nothing on standard output, and name both the
    // problem and the relevant usage line on standard error.
    for (const auto &c : cases) {
        const CliRun r = run(c.args);
        const std::string label = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << label << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << label << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << label << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.usage))) << label << "\n" << r.err.toStdString();
    }
}

// A missing input file is a failure, not wrong usage: exit 1 with exactly one line naming the
// path, and no usage text.
TEST(CliUsageTest, AFailedRunExitsWithOneAndSaysWhy)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    const CliRun r = run({QStringLiteral("ocr"), missing});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.err, missing + QStringLiteral(" does not exist.\n"));
    EXPECT_FALSE(r.err.contains(QStringLiteral("Usage:"))) << r.err.toStdString();
}

// Without XDG_RUNTIME_DIR in the environment, both commands must still exit 0 and leave standard
// error completely empty.
TEST(CliUsageTest, NoQtWarningsWithoutARuntimeFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const QStringList &args : {QStringList {QStringLiteral("version")}, QStringList {QStringLiteral("parse")}}) {
        const CliRun r = run(args, env);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
    }
}

} // namespace
