// Progress of long work as the tool shows it: on a terminal one line redrawn in place, into a pipe
// plain lines without terminal codes, and with --quiet nothing. The terminal is a real pseudo
// terminal (python3's pty) on the tool's standard error. Needs a session keyring (scripts/test).
#include "../services/ocr_documents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Runs the command with its standard error on a pseudo terminal; returns what the terminal got.
const char *const kOnTerminal = R"(
import os, pty, subprocess, sys, tty
master, slave = pty.openpty()
tty.setraw(slave)  # line breaks as written, not turned into CR LF
child = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
seen = b''
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
sys.stdout.buffer.write(seen)
sys.exit(child.wait())
)";

struct Seen {
    int exitCode = -1;
    QString err;
};

class CliProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
        for (int i = 1; i <= 3; ++i) {
            const QString path = docs.filePath(QStringLiteral("visit%1.png").arg(i));
            ASSERT_TRUE(ocr_documents::writeTextPng(path,
                {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/1%1/2024").arg(i),
                    QStringLiteral("Amount Due $%1.00").arg(i * 100)}));
            files << path;
        }
    }
    QStringList args(const QStringList &command) const
    {
        return QStringList {QStringLiteral("--vault"), vault.path()} + command;
    }
    Seen onTerminal(const QStringList &command) const
    {
        QProcess p;
        p.start(QStringLiteral("python3"),
            QStringList {QStringLiteral("-c"), QString::fromLatin1(kOnTerminal), QStringLiteral(TALLYWICK_CLI_PATH)}
                + args(command));
        EXPECT_TRUE(p.waitForFinished(180000));
        return Seen {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    }
    Seen inPipe(const QStringList &command) const
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TALLYWICK_CLI_PATH), args(command));
        EXPECT_TRUE(p.waitForFinished(180000));
        return Seen {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir vault;
    QTemporaryDir docs;
    QStringList files;
};

TEST_F(CliProgressTest, ATerminalGetsOneLineRedrawnInPlace)
{
    const Seen seen = onTerminal(QStringList {QStringLiteral("import")} + files);
    ASSERT_EQ(seen.exitCode, 0) << seen.err.toStdString();
    // Each state redraws the line: back to its start, cleared, then the bar and the count.
    EXPECT_TRUE(seen.err.contains(QStringLiteral("\r\033[K[--------------------] 0/3  visit1.png")))
        << seen.err.toStdString();
    EXPECT_TRUE(seen.err.contains(QStringLiteral("\r\033[K[####################] 3/3"))) << seen.err.toStdString();
    // One line for the whole batch: no line break until it is done, then one.
    const qsizetype start = seen.err.indexOf(QStringLiteral("\r\033[K"));
    const qsizetype done = seen.err.indexOf(QStringLiteral("3/3"));
    ASSERT_GE(start, 0);
    const QString progress = seen.err.mid(start, done - start);
    EXPECT_FALSE(progress.contains(QLatin1Char('\n'))) << progress.toStdString();
    EXPECT_TRUE(progress.contains(QStringLiteral("visit3.png"))) << progress.toStdString();
    EXPECT_TRUE(seen.err.mid(done).startsWith(QStringLiteral("3/3\n"))) << seen.err.toStdString();

    const Seen audit = onTerminal({QStringLiteral("audit")});
    ASSERT_EQ(audit.exitCode, 0) << audit.err.toStdString();
    EXPECT_TRUE(audit.err.contains(QStringLiteral("\r\033[K"))) << audit.err.toStdString();
    EXPECT_TRUE(audit.err.endsWith(QLatin1Char('\n')));
}

TEST_F(CliProgressTest, APipeGetsPlainLinesAndQuietGetsNone)
{
    const Seen seen = inPipe(QStringList {QStringLiteral("import")} + files.mid(0, 2));
    ASSERT_EQ(seen.exitCode, 0) << seen.err.toStdString();
    EXPECT_FALSE(seen.err.contains(QLatin1Char('\r'))) << seen.err.toStdString();
    EXPECT_FALSE(seen.err.contains(QLatin1Char('\033'))) << seen.err.toStdString();
    EXPECT_TRUE(seen.err.startsWith(QStringLiteral("0/2  visit1.png\n"))) << seen.err.toStdString();

    // The audit's stages, each once.
    const Seen audit = inPipe({QStringLiteral("audit")});
    ASSERT_EQ(audit.exitCode, 0) << audit.err.toStdString();
    const QStringList lines = audit.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QSet<QString> stages;
    for (const QString &line : lines) {
        const QString stage = line.section(QStringLiteral("  "), 1, 1);
        EXPECT_FALSE(stages.contains(stage)) << "twice: " << line.toStdString() << "\n" << audit.err.toStdString();
        stages.insert(stage);
    }
    EXPECT_GE(stages.size(), 3) << audit.err.toStdString();

    const Seen quiet = inPipe(QStringList {QStringLiteral("--quiet"), QStringLiteral("import")} + files.mid(2));
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
    const Seen quietAudit = onTerminal({QStringLiteral("-q"), QStringLiteral("audit")});
    EXPECT_EQ(quietAudit.exitCode, 0);
    EXPECT_TRUE(quietAudit.err.isEmpty()) << quietAudit.err.toStdString();
}

} // namespace
