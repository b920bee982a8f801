/*
 * Checks that a child started through QProcessRunner does not outlive its program when that
 * program is killed. The main test relaunches this same binary with only the disabled helper test
 * enabled. The helper starts a long sleep through the runner and publishes the child's PID through
 * a file. The main test then kills the helper outright and watches /proc until the child is gone.
 */
#include "harness/sync_wait.h"
#include "platform/qprocess_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// Run in a second copy of this test program: starts a long child through the runner and waits.
TEST(ChildProcessLifetimeTest, DISABLED_HelperStartsALongChild)
{
    const QString pidFile = qEnvironmentVariable("TALLYWICK_CHILD_PID_FILE");
    ASSERT_FALSE(pidFile.isEmpty());
    QProcessRunner runner;
    // The shell writes its PID under a temporary name and renames it, so the reader never sees a
    // half-written file, and exec keeps that PID for sleep. syncWait blocks, keeping the helper
    // alive until it is killed.
    syncWait(runner.run(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("echo $$ > '%1.tmp'; mv '%1.tmp' '%1'; exec sleep 300").arg(pidFile)}));
}

// A process that ended but was not reaped yet (a zombie) counts as ended.
bool running(qint64 pid)
{
    // The state letter sits two characters after the last ')' in /proc/<pid>/stat, because the
    // command name in parentheses may itself hold ')' or spaces; Z and X both count as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

TEST(ChildProcessLifetimeTest, ChildDiesWithAProgramThatWasKilled)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALLYWICK_CHILD_PID_FILE"), pidFile);
    helper.setProcessEnvironment(env);
    helper.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=ChildProcessLifetimeTest.DISABLED_HelperStartsALongChild")});
    ASSERT_TRUE(helper.waitForStarted());

    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(pidFile) && timer.elapsed() < 20000)
        QThread::msleep(20);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the helper never started its child";
    const qint64 child = file.readAll().trimmed().toLongLong();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(running(child));

    ::kill(pid_t(helper.processId()), SIGKILL);
    // SIGKILL lets no code in the helper run, so the child has to end without any help from the
    // helper itself.
    helper.waitForFinished();
    timer.restart();
    while (running(child) && timer.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(running(child)) << "the child outlived the program that started it";
    // Leaves no stray sleep behind when the check fails.
    if (running(child))
        ::kill(pid_t(child), SIGKILL);
}

} // namespace
