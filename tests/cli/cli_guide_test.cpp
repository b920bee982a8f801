// The guides a newcomer reads against the tool itself: the README's command-line section, the
// manual page and the bash completion list exactly the commands and options `--help` gives, so
// none of them can fall behind the tool.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString runHelp(const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(TALLYWICK_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << args.join(u' ').toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString sourceFile(const QString &relative)
{
    QFile f(QDir(QStringLiteral(TALLYWICK_SCRIPTS_DIR "/..")).filePath(relative));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(f.readAll());
}

struct Help {
    QString usage; // the top usage line without "Usage: "
    QStringList options; // "-h, --help", "--vault <DIR>", ...
    QMap<QString, QString> commands; // name -> its usage, as the command list gives it
};

Help topHelp()
{
    Help help;
    const QStringList lines = runHelp({QStringLiteral("--help")}).split(u'\n');
    QString section;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Usage: ")))
            help.usage = line.mid(7);
        else if (!line.startsWith(u' ') && line.endsWith(u':'))
            section = line;
        else if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   "))) {
            // An entry; its text follows after two spaces or on the next line.
            const QString entry = line.mid(2).section(QStringLiteral("  "), 0, 0).trimmed();
            if (section == QLatin1String("Options:"))
                help.options << entry;
            else if (section == QLatin1String("Commands:"))
                help.commands.insert(entry.section(u' ', 0, 0), entry);
        }
    }
    return help;
}

// The code spans that open the rows of the tables under the README's heading.
QStringList readmeRowKeys(const QString &heading)
{
    const QString readme = sourceFile(QStringLiteral("README.md"));
    const qsizetype start = readme.indexOf(QStringLiteral("\n## ") + heading + u'\n');
    EXPECT_GE(start, 0) << heading.toStdString();
    const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start + 1);
    const QString section = readme.mid(start, end - start);
    QStringList keys;
    static const QRegularExpression row(
        QStringLiteral("^\\| `((?:[^`]|\\\\\\|)+)`(?:, `([^`]+)`)? \\|"), QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(section); it.hasNext();) {
        const auto m = it.next();
        QString key = m.captured(1).replace(QStringLiteral("\\|"), QStringLiteral("|"));
        if (m.hasCaptured(2))
            key += QStringLiteral(", ") + m.captured(2);
        keys << key;
    }
    return keys;
}

TEST(CliGuideTest, ReadmeListsEveryCommandWithTheUsageTheToolGives)
{
    const Help help = topHelp();
    ASSERT_GE(help.commands.size(), 10) << "the help's command list was not found";
    QStringList readme;
    QStringList options;
    for (const QString &key : readmeRowKeys(QStringLiteral("Command-line tool"))) {
        if (key.startsWith(u'-'))
            options << key;
        else
            readme << key;
    }
    QStringList fromHelp = help.commands.values();
    fromHelp.sort();
    readme.sort();
    EXPECT_EQ(readme, fromHelp) << "README: " << readme.join(QStringLiteral(" | ")).toStdString()
                                << "\nhelp:   " << fromHelp.join(QStringLiteral(" | ")).toStdString();

    // The options by their names (the help writes a value as <DIR>, the README as DIR).
    QStringList helpOptions;
    for (QString option : help.options)
        helpOptions << option.replace(QRegularExpression(QStringLiteral(" <([A-Z]+)>")), QStringLiteral(" \\1"));
    helpOptions.sort();
    options.sort();
    EXPECT_EQ(options, helpOptions);

    EXPECT_TRUE(sourceFile(QStringLiteral("README.md")).contains(QStringLiteral("```text\n") + help.usage + u'\n'))
        << "the README's usage line is not: " << help.usage.toStdString();
}

TEST(CliGuideTest, ManualPageAndCompletionKnowEveryCommandAndOption)
{
    const Help help = topHelp();
    const QString manual = sourceFile(QStringLiteral("packaging/linux/tallywick-cli.1"));
    const QString commandsSection
        = manual.section(QStringLiteral(".SH COMMANDS"), 1).section(QStringLiteral(".SH "), 0, 0);
    const QString completion = sourceFile(QStringLiteral("packaging/linux/tallywick-cli.bash-completion"));
    static const QRegularExpression listed(QStringLiteral("local commands=\"([^\"]+)\""));
    QStringList completed = listed.match(completion).captured(1).split(u' ');
    QStringList names = help.commands.keys();
    completed.sort();
    names.sort();
    EXPECT_EQ(completed, names);

    for (const QString &name : help.commands.keys()) {
        // A command's entry opens with .B, .BR or .BI and its name.
        const QRegularExpression entry(QStringLiteral("\\n\\.B[IR]? ") + name + QStringLiteral("(\\s|\")"));
        EXPECT_TRUE(entry.match(commandsSection).hasMatch()) << name.toStdString() << " is not in the manual page";

        // Every long option of the command is completed after it.
        const QString commandHelp = runHelp({name, QStringLiteral("--help")});
        static const QRegularExpression longOption(
            QStringLiteral("^  (?:-\\w, )?(--[a-z-]+)"), QRegularExpression::MultilineOption);
        for (auto it = longOption.globalMatch(commandHelp); it.hasNext();) {
            const QString option = it.next().captured(1);
            if (option == QLatin1String("--help") || option == QLatin1String("--version"))
                continue;
            const QRegularExpression completes(QStringLiteral("\\n\\s+") + name + QStringLiteral("\\) opts\\+=\"[^\"]*")
                + QRegularExpression::escape(option) + QStringLiteral("\\b"));
            EXPECT_TRUE(completes.match(completion).hasMatch())
                << option.toStdString() << " of " << name.toStdString() << " is not completed";
        }
    }
    for (QString option : help.options) {
        for (const QString &form : option.remove(u',').split(u' ', Qt::SkipEmptyParts)) {
            if (!form.startsWith(u'-'))
                continue; // the value's name
            EXPECT_TRUE(completion.contains(form)) << form.toStdString() << " is not completed";
            EXPECT_TRUE(manual.contains(QString(form).replace(u'-', QStringLiteral("\\-"))))
                << form.toStdString() << " is not in the manual page";
        }
    }
}

} // namespace
