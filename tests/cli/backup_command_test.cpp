// Runs the real tallywick-cli binary over the session keyring scripts/test provides; the checks
// on a fresh keyring start a keyring of their own through scripts/with-keyring.
#include "support/keyring_vault.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sent on standard input with a trailing newline; backup and restore read it as one line, and the
// first test checks it never appears in either output stream.
const QByteArray kPassphrase = "a long enough passphrase";

// Outcome of one CLI run. The code stays -1 when the process did not exit normally, for example
// after SIGKILL, so it can never equal a real exit code.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Starts the CLI, writes input to it, then closes its standard input so the tool reads end of file
// after the input. With empty input the tool sees end of file at once, which the restore with no
// passphrase relies on.
void startCli(QProcess &p, const QStringList &args, const QByteArray &input)
{
    p.start(QStringLiteral(TALLYWICK_CLI_PATH), args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    // Written now: the kill tests wait without an event loop, which would never send it.
    if (!input.isEmpty()) {
        EXPECT_TRUE(p.waitForBytesWritten(10000));
    }
    p.closeWriteChannel();
}

// Waits up to three minutes, which covers backing up and restoring the 160 MiB vaults below, then
// maps an abnormal exit to -1.
CliRun finish(QProcess &p)
{
    EXPECT_TRUE(p.waitForFinished(180000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError())};
}

CliRun cli(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    startCli(p, args, input);
    return finish(p);
}

/// Runs a shell line under a keyring of its own, empty at the start (a new computer).
CliRun onFreshKeyring(const QString &line)
{
    // The temporary home is removed only when the function returns, after finish has waited for
    // the process.
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the session bus address the run cannot reach the test's session keyring, which holds
    // the vault's key. The new HOME and XDG folders give it settings of its own as well.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("TALLYWICK_PRIVATE_KEYRING"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    // The shell line calls the tool as "$CLI", so the build path never has to be quoted into the
    // line.
    env.insert(QStringLiteral("CLI"), QStringLiteral(TALLYWICK_CLI_PATH));
    p.setProcessEnvironment(env);
    p.start(
        QStringLiteral(TALLYWICK_SCRIPTS_DIR "/with-keyring"), {QStringLiteral("bash"), QStringLiteral("-c"), line});
    return finish(p);
}

// True when no regular or hidden file exists anywhere under dir. Empty subfolders still count as
// holding no file, and so does a folder that does not exist, because the iterator then has nothing
// to return.
bool holdsNoFile(const QString &dir)
{
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return !it.hasNext();
}

// Writes size bytes of random data in 1 MiB blocks, creating the parent folders first.
void writeRandomFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        // fillRange takes 32-bit words, so the 1 MiB block is 262144 of them. The last block
        // writes only what is left; for the 5000-byte file that is the single, partial block.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        f.write(block.constData(), std::min<qint64>(left, block.size()));
    }
}

/// A vault with its database (made by the tool, keyed in the session keyring) and documents.
void makeVault(const QString &root, qint64 documentBytes)
{
    QString error;
    ASSERT_TRUE(makeKeyringVault(root, &error)) << error.toStdString();
    // The bill's size is chosen by each test; the large ones let a kill land while the backup or
    // restore is still copying it.
    writeRandomFile(root + QStringLiteral("/_BillingDocs/2024-01-02/bill.pdf"), documentBytes);
    writeRandomFile(root + QStringLiteral("/_BillingDocs/2024-01-03/eob.png"), 5000);
}

bool needsKeyring()
{
    // Returns true when no session bus is present, in which case each test skips because the tool
    // cannot reach the keyring.
    return qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

/// Waits until `ready` holds, at most a minute.
template <typename F> bool waitFor(F ready)
{
    QElapsedTimer t;
    t.start();
    // Polls every 5 ms and gives up with false after 60 seconds.
    while (!ready()) {
        if (t.elapsed() > 60000)
            return false;
        QThread::msleep(5);
    }
    return true;
}

/// The size of the largest regular file the process has open under `dir` (an unnamed file shows
/// as "dir/#inode (deleted)").
qint64 openFileSizeUnder(qint64 pid, const QString &dir)
{
    // The links in /proc name files that may have no name any more: read them with the system's
    // own calls (QDir lists such links as broken, and QFileInfo then knows no size).
    qint64 largest = -1;
    // Lists the process's open descriptors through /proc. It returns -1 when the listing cannot be
    // opened, for example when the process is gone, or when nothing under dir is open.
    const QByteArray fds = QStringLiteral("/proc/%1/fd").arg(pid).toLocal8Bit();
    DIR *listing = ::opendir(fds.constData());
    if (!listing)
        return largest;
    // The trailing slash stops a sibling folder whose name merely starts with dir from matching.
    const QByteArray prefix = QFile::encodeName(dir) + '/';
    while (dirent *entry = ::readdir(listing)) {
        const QByteArray link = fds + '/' + entry->d_name;
        char target[4096];
        // readlink does not add a terminating zero, so n bounds the QByteArray; one byte of the
        // buffer is left spare. The "." and ".." entries fail readlink and are skipped.
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        struct stat info { };
        // stat on the /proc link reaches the open file itself, so a file already deleted from its
        // folder still reports its size.
        if (n > 0 && QByteArray(target, n).startsWith(prefix) && ::stat(link.constData(), &info) == 0)
            largest = std::max<qint64>(largest, info.st_size);
    }
    ::closedir(listing);
    return largest;
}

TEST(BackupCommandTest, BackupAndRestoreThroughTheTool)
{
    if (needsKeyring())
        GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    QTemporaryDir dir;
    const QString vault = dir.filePath(QStringLiteral("vault"));
    // 3 MiB is small enough for the round trip to stay quick.
    makeVault(vault, 3 << 20);
    const QString file = dir.filePath(QStringLiteral("out/vault.twbackup"));
    QDir().mkpath(QFileInfo(file).absolutePath());

    // The passphrase is a line of standard input; it never appears in the output.
    const CliRun backup = cli({QStringLiteral("--vault"), vault, QStringLiteral("backup"), file}, kPassphrase + "\n");
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    EXPECT_TRUE(backup.out.startsWith(QStringLiteral("Backup written: "))) << backup.out.toStdString();
    EXPECT_TRUE(backup.out.contains(QStringLiteral("3 files")));
    // Joining both streams checks the passphrase is in neither.
    EXPECT_FALSE(QString(backup.out + backup.err).contains(QString::fromUtf8(kPassphrase)));

    const QString target = dir.filePath(QStringLiteral("restored"));
    const CliRun wrong
        = cli({QStringLiteral("restore"), QStringLiteral("--vault"), target, file}, "not the passphrase\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("The passphrase is wrong."))) << wrong.err.toStdString();
    EXPECT_TRUE(holdsNoFile(target));

    // With no input the passphrase line is missing, and the restore is refused without writing
    // anything.
    const CliRun none = cli({QStringLiteral("restore"), QStringLiteral("--vault"), target, file});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(holdsNoFile(target));

    const CliRun restore
        = cli({QStringLiteral("restore"), QStringLiteral("--vault"), target, file}, kPassphrase + "\n");
    ASSERT_EQ(restore.code, 0) << restore.err.toStdString();
    EXPECT_TRUE(restore.out.startsWith(QStringLiteral("Restored into "))) << restore.out.toStdString();
    // status succeeding on the restored folder shows the tool opens it as a vault.
    const CliRun status = cli({QStringLiteral("--vault"), target, QStringLiteral("status")});
    EXPECT_EQ(status.code, 0) << status.err.toStdString();

    // Never over a vault with files in it.
    const CliRun again = cli({QStringLiteral("restore"), QStringLiteral("--vault"), target, file}, kPassphrase + "\n");
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("is not empty"))) << again.err.toStdString();

    const CliRun usage = cli({QStringLiteral("backup")});
    // Exit code 2 means wrong usage, here backup with no file named.
    EXPECT_EQ(usage.code, 2);
}

TEST(BackupCommandTest, AKilledBackupLeavesNothingUnderItsName)
{
    if (needsKeyring())
        GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    QTemporaryDir dir;
    const QString vault = dir.filePath(QStringLiteral("vault"));
    // At 160 MiB the backup is still writing after its output passes 8 MiB, which leaves time to
    // kill it partway through.
    makeVault(vault, qint64(160) << 20);
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    const QString file = outDir + QStringLiteral("/vault.twbackup");

    QProcess p;
    startCli(p, {QStringLiteral("--vault"), vault, QStringLiteral("backup"), file}, kPassphrase + "\n");
    const qint64 pid = p.processId();
    // Killed once some megabytes of the backup are written.
    const bool writing
        = waitFor([&] { return openFileSizeUnder(pid, outDir) > (8 << 20) || p.state() == QProcess::NotRunning; });
    ASSERT_TRUE(writing);
    ASSERT_EQ(p.state(), QProcess::Running) << "the backup ended before it could be killed";
    ::kill(pid_t(pid), SIGKILL);
    p.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(file));
    // Neither the final name nor any partial or hidden file may remain in the folder.
    EXPECT_EQ(QDir(outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST(BackupCommandTest, AKilledRestoreLeavesTheVaultFolderEmpty)
{
    if (needsKeyring())
        GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    QTemporaryDir dir;
    const QString vault = dir.filePath(QStringLiteral("vault"));
    makeVault(vault, qint64(160) << 20);
    const QString file = dir.filePath(QStringLiteral("vault.twbackup"));
    ASSERT_EQ(cli({QStringLiteral("--vault"), vault, QStringLiteral("backup"), file}, kPassphrase + "\n").code, 0);

    const QString parent = dir.filePath(QStringLiteral("restores"));
    QDir().mkpath(parent);
    const QString target = parent + QStringLiteral("/vault");
    QProcess p;
    startCli(p, {QStringLiteral("restore"), QStringLiteral("--vault"), target, file}, kPassphrase + "\n");
    const qint64 pid = p.processId();
    const bool writing
        = waitFor([&] { return openFileSizeUnder(pid, parent) > (8 << 20) || p.state() == QProcess::NotRunning; });
    ASSERT_TRUE(writing);
    ASSERT_EQ(p.state(), QProcess::Running) << "the restore ended before it could be killed";
    ::kill(pid_t(pid), SIGKILL);
    p.waitForFinished();
    // target may be absent or hold empty folders, but it must hold no file.
    EXPECT_TRUE(holdsNoFile(target));

    // The next restore clears the killed one's work folder and completes.
    const CliRun again = cli({QStringLiteral("restore"), QStringLiteral("--vault"), target, file}, kPassphrase + "\n");
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    // After the second restore, parent holds only the vault folder; the killed run's work folder
    // is gone.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("vault")});
    // The 160 MiB bill arriving at full size shows this restore ran to the end.
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/_BillingDocs/2024-01-02/bill.pdf")).size(), qint64(160) << 20);
}

TEST(BackupCommandTest, OnANewComputerABackupOrTheRecoveryCodeBringsTheDatabaseBack)
{
    if (needsKeyring())
        GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    QTemporaryDir dir;
    const QString vault = dir.filePath(QStringLiteral("vault"));
    makeVault(vault, 100000);
    const QString file = dir.filePath(QStringLiteral("vault.twbackup"));
    ASSERT_EQ(cli({QStringLiteral("--vault"), vault, QStringLiteral("backup"), file}, kPassphrase + "\n").code, 0);
    const CliRun code = cli({QStringLiteral("--vault"), vault, QStringLiteral("key"), QStringLiteral("code")});
    ASSERT_EQ(code.code, 0) << code.err.toStdString();
    const QString recoveryCode = code.out.trimmed();
    // The code is checked at its printed length, 69 characters after trimming.
    ASSERT_EQ(recoveryCode.size(), 69) << recoveryCode.toStdString();

    // A keyring without the key: the database is refused, and a wrong code changes nothing.
    const QString q = QStringLiteral("'") + vault + QStringLiteral("'");
    // In order: status fails without the key (status=1), a code that is not this vault's fails
    // recover (recover=1), then the real code, lower-cased, restores the key and status runs.
    const CliRun lost
        = onFreshKeyring(QStringLiteral("\"$CLI\" --vault %1 status; echo status=$?; "
                                        "echo 0000-0000-0000-0000-0000-0000-0000-0000-0000-0000-0000-0000-0000-0000 | "
                                        "\"$CLI\" --vault %1 key recover; echo recover=$?; "
                                        "echo '%2' | \"$CLI\" --vault %1 key recover && \"$CLI\" --vault %1 status")
                             .arg(q, recoveryCode.toLower()));
    EXPECT_TRUE(lost.out.contains(QStringLiteral("status=1"))) << lost.out.toStdString() << lost.err.toStdString();
    EXPECT_TRUE(lost.out.contains(QStringLiteral("recover=1")));
    EXPECT_TRUE(lost.err.contains(QStringLiteral("its data cannot be recovered"))) << lost.err.toStdString();
    EXPECT_TRUE(lost.out.contains(QStringLiteral("The database key is back in the keyring.")));
    // The shell's exit code is that of its last command, the status after the successful recovery.
    EXPECT_EQ(lost.code, 0) << lost.err.toStdString();
    // The vault made by makeKeyringVault holds no bills, so status reports 0 once the database
    // opens again.
    EXPECT_TRUE(lost.out.contains(QStringLiteral("\"bills\":0")));

    const QString target = dir.filePath(QStringLiteral("moved"));
    // printf adds the newline the passphrase line needs. A restore into a new folder under an
    // empty keyring must leave a vault whose status prints its schema version.
    const CliRun moved = onFreshKeyring(QStringLiteral("printf '%1\\n' | \"$CLI\" restore --vault '%2' '%3' && "
                                                       "\"$CLI\" --vault '%2' status")
                                            .arg(QString::fromUtf8(kPassphrase), target, file));
    EXPECT_EQ(moved.code, 0) << moved.out.toStdString() << moved.err.toStdString();
    EXPECT_TRUE(moved.out.contains(QStringLiteral("\"schemaVersion\":"))) << moved.out.toStdString();
}

} // namespace
