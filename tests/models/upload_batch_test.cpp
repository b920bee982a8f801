/*
 * Pins how UploadBatch behaves. A batch built from file paths gets a new random UUID and sizes its
 * files from disk. It starts running with no progress, then advances through updateProgress until
 * markComplete or markError ends it. Each test builds its own batch, so no state is shared between
 * tests.
 */
#include "models/upload_batch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Writes a file of the given number of 'x' bytes into the temporary directory and returns its
// path; a failed open is only reported, and the path is returned anyway.
QString makeFile(const QTemporaryDir &dir, const char *name, qsizetype bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    return path;
}

TEST(UploadBatch, StartsRunningWithFreshUuidAndSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 1048576 + 524288 is 1572864 bytes, which at 1048576 bytes per MB gives the 1.5 checked
    // below.
    const QStringList files {makeFile(dir, "a.pdf", 1048576), makeFile(dir, "b.png", 524288),
        dir.filePath(QStringLiteral("missing.pdf")), dir.path()};
    const UploadBatch batch(files);
    EXPECT_EQ(QUuid::fromString(batch.id()).version(), QUuid::Random);
    EXPECT_NE(UploadBatch(files).id(), batch.id());
    EXPECT_EQ(batch.files(), files);
    EXPECT_DOUBLE_EQ(batch.totalSizeMB(), 1.5); // missing files and folders count 0
    EXPECT_EQ(batch.progress(), 0.0);
    EXPECT_FALSE(batch.isComplete());
    EXPECT_FALSE(batch.hasError());
    EXPECT_FALSE(batch.errorMessage());
    EXPECT_EQ(batch.processedCount(), 0);
}

TEST(UploadBatch, UpdateProgress)
{
    struct Case {
        int processed, total;
        double progress;
        bool complete;
    };
    // These cases pin the rule. Progress is processed/total when total is above zero and 0
    // otherwise. Completion needs a total above zero and processed at or past it, so 4 of 3 is
    // complete with progress 4/3.
    const Case cases[] = {
        {1, 3, 1.0 / 3.0, false},
        {3, 3, 1.0, true},
        {0, 0, 0.0, false},
        {2, 0, 0.0, false},
        {4, 3, 4.0 / 3.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.processed << "/" << c.total);
        UploadBatch batch(QStringLiteral("id"), {QStringLiteral("/nope/a.pdf")});
        batch.updateProgress(c.processed, c.total);
        EXPECT_EQ(batch.processedCount(), c.processed);
        EXPECT_DOUBLE_EQ(batch.progress(), c.progress);
        EXPECT_EQ(batch.isComplete(), c.complete);
        EXPECT_FALSE(batch.hasError());
    }
}

TEST(UploadBatch, MarkCompleteAndMarkError)
{
    UploadBatch done(QStringLiteral("id"), {QStringLiteral("a"), QStringLiteral("b")});
    done.updateProgress(1, 2);
    // markComplete lifts the processed count to the number of files, 2 here, and sets progress to
    // 1.0.
    done.markComplete();
    EXPECT_TRUE(done.isComplete());
    EXPECT_EQ(done.progress(), 1.0);
    EXPECT_EQ(done.processedCount(), 2);
    EXPECT_FALSE(done.hasError());

    UploadBatch failed(QStringLiteral("id"), {QStringLiteral("a"), QStringLiteral("b")});
    failed.updateProgress(1, 2);
    // markError ends the batch but leaves the count and progress where updateProgress put them, 1
    // and 0.5.
    failed.markError(QStringLiteral("Upload cancelled"));
    EXPECT_TRUE(failed.isComplete());
    EXPECT_TRUE(failed.hasError());
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("Upload cancelled"));
    EXPECT_EQ(failed.processedCount(), 1);
    EXPECT_DOUBLE_EQ(failed.progress(), 0.5);
}

} // namespace
