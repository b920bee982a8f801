/*
 * Tests StaleTempFolders::sweep on a temporary folder holding four folders, each with a rendered
 * page inside. One is named for a process id expected not to be running, one for this process, one
 * for its parent, and one has no number in it. Only the first should be removed, and sweep returns
 * how many it removed.
 */
#include "services/vault/stale_temp_folders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

TEST(StaleTempFoldersTest, OnlyFoldersOfProcessesThatNoLongerRunAreRemoved)
{
    QTemporaryDir temp;
    const QDir root(temp.path());
    const QString dead = QStringLiteral("tallywick-ocr-999999999-AbC123");
    const QString self = QStringLiteral("tallywick-ocr-%1-XyZ789").arg(QCoreApplication::applicationPid());
    // The parent process is running while the test runs, so its folder stands for a live process
    // other than this one.
    const QString parent = QStringLiteral("tallywick-ocr-%1-QqQ000").arg(qint64(::getppid()));
    const QString foreign = QStringLiteral("tallywick-ocr-notapid");
    for (const QString &name : {dead, self, parent, foreign}) {
        ASSERT_TRUE(root.mkdir(name));
        QFile page(root.filePath(name + QStringLiteral("/tallywick_ocr_page1.png")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("rendered page");
    }
    EXPECT_EQ(StaleTempFolders::sweep(temp.path()), 1);
    EXPECT_FALSE(root.exists(dead));
    EXPECT_TRUE(root.exists(self));
    EXPECT_TRUE(root.exists(parent)) << "a running process keeps its folder";
    EXPECT_TRUE(root.exists(foreign)) << "folders of another shape are not ours to judge";
    // The template for new folders holds this process's id, which is the shape sweep later reads.
    EXPECT_TRUE(StaleTempFolders::folderTemplate().contains(
        QStringLiteral("/tallywick-ocr-%1-").arg(QCoreApplication::applicationPid())));
}

} // namespace
