/*
 * Tests that TesseractBundler copies the Tesseract executable and its English language data from
 * the staged build assets into its own directory, leaves the program runnable, and reports each
 * step through DebugLog. The fixture wipes that directory before each test, so every test starts
 * unextracted, and it asserts that the assets were staged. The tests cover skipping a complete
 * bundle and redoing an incomplete one. They also cover ignoring a half-written folder, failing
 * after copying what exists, sharing one run between overlapping calls, and what verifyTesseract
 * answers for a missing, working, failing or non-executable program. The helpers write shell
 * scripts at chosen paths and turn a task's AppException into its message.
 */
#include "services/ocr/tesseract_bundler.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/task_wait.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The directory the build staged its assets into, given to the compiler as
// TALLYWICK_BUILD_ASSET_DIR.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

// Reads the whole file, or gives an empty array if the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, then leaves the script readable, writable and executable by
// its owner only, so a test can place a program with a chosen exit where the bundler looks.
void writeScript(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An ASSERT inside a void helper returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Waits for the task and returns the message of the AppException it throws, or an empty string if
// it finishes without one; any other exception propagates.
QString failureOf(QCoro::Task<void> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const AppException &e) {
        return e.message();
    }
    return {};
}

class TesseractBundlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes any earlier extraction so that each test begins with isTesseractExtracted false.
        QDir(bundler.getTesseractDirectory()).removeRecursively();
        ASSERT_TRUE(QFileInfo::exists(kAssets + QStringLiteral("/tesseract/linux/tesseract"))) << "assets not staged";
    }
    // The path of a shipped asset under the platform's subdirectory, used to compare copies with
    // their sources.
    QString assetFile(const QString &rel) const
    {
        return kAssets + QLatin1Char('/') + TesseractBundler::platformAssetSubdir() + QLatin1Char('/') + rel;
    }

    // This bundler uses the real staged assets; tests that need other assets construct their own
    // bundler.
    TesseractBundler bundler {kAssets};
};

TEST_F(TesseractBundlerTest, FirstRunCopiesEveryFileAndSecondRunSkips)
{
    EXPECT_FALSE(bundler.isTesseractExtracted());
    {
        DebugLog::Capture cap;
        waitForTask(bundler.extractTesseract());
        // The exact log sequence is one start line, one line per copied file, and a summary
        // counting both files.
        EXPECT_EQ(cap.lines(),
            (QStringList {QStringLiteral("📦 Extracting Tesseract binaries..."),
                QStringLiteral("✅ Extracted: tesseract"), QStringLiteral("✅ Extracted language: eng.traineddata"),
                QStringLiteral("✅ Tesseract extraction complete: 2 succeeded, 0 failed")}));
    }
    const QString dir = bundler.getTesseractDirectory();
    EXPECT_EQ(bundler.getTesseractExePath(), dir + QStringLiteral("/tesseract"));
    EXPECT_EQ(bundler.getTessdataPath(), dir + QStringLiteral("/tessdata"));
    EXPECT_TRUE(bundler.isTesseractExtracted());
    EXPECT_EQ(readAll(bundler.getTesseractExePath()), readAll(assetFile(QStringLiteral("tesseract"))));
    EXPECT_EQ(readAll(bundler.getTessdataPath() + QStringLiteral("/eng.traineddata")),
        readAll(assetFile(QStringLiteral("tessdata/eng.traineddata"))));
    // The copied program must be runnable, not merely present.
    EXPECT_TRUE(QFileInfo(bundler.getTesseractExePath()).isExecutable());

    DebugLog::Capture cap;
    // A second call on a complete bundle copies nothing and logs a single line.
    waitForTask(bundler.extractTesseract());
    EXPECT_EQ(cap.lines(), QStringList {QStringLiteral("✅ Tesseract binaries already extracted")});
}

TEST_F(TesseractBundlerTest, BundleMissingACriticalFileIsUnpackedAgain)
{
    // Each critical file in turn is deleted from a fresh extraction. Losing either one makes the
    // bundle count as not extracted, and the summary of the next call shows that both files are
    // copied again, not only the lost one.
    for (const QString &critical : {QStringLiteral("tessdata/eng.traineddata"), QStringLiteral("tesseract")}) {
        SCOPED_TRACE(critical.toStdString());
        waitForTask(bundler.extractTesseract());
        const QString path = bundler.getTesseractDirectory() + QLatin1Char('/') + critical;
        ASSERT_TRUE(QFile::remove(path));
        EXPECT_FALSE(bundler.isTesseractExtracted());

        DebugLog::Capture cap;
        waitForTask(bundler.extractTesseract());
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_TRUE(bundler.isTesseractExtracted());
        EXPECT_TRUE(cap.contains(QStringLiteral("✅ Tesseract extraction complete: 2 succeeded, 0 failed")));
    }
}

// What an unpacking cut short by a kill leaves: its own folder beside the target, never a target
// that looks unpacked. The next run unpacks again and clears the leftovers.
TEST_F(TesseractBundlerTest, UnpackingCutShortIsNeverTakenForABundle)
{
    const QString target = bundler.getTesseractDirectory();
    // The suffix carries a process number larger than any Linux process id. The script inside
    // exits 0, so only the folder's name and place tell it apart from a real bundle.
    const QString leftover = target + QStringLiteral(".unpacking-999999999");
    writeScript(leftover + QStringLiteral("/tesseract"), "exit 0");
    // The leftover folder alone does not make the target count as extracted.
    EXPECT_FALSE(bundler.isTesseractExtracted());
    EXPECT_FALSE(QFileInfo::exists(target));

    waitForTask(bundler.extractTesseract());
    EXPECT_TRUE(bundler.isTesseractExtracted());
    EXPECT_FALSE(QFileInfo::exists(leftover)) << "the folder of a dead process is removed";
    // Lists every entry named like the target followed by a dot, so a leftover from any run would
    // show up here.
    const QStringList beside = QFileInfo(target).dir().entryList(
        {QFileInfo(target).fileName() + QStringLiteral(".*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(beside.isEmpty()) << beside.join(QLatin1Char(',')).toStdString();
}

TEST_F(TesseractBundlerTest, MissingCriticalAssetFailsAfterCopyingTheRest)
{
    // Each case sets which of the two critical assets a temporary asset tree holds, the
    // AppException message expected, and the summary line expected.
    struct Case {
        const char *name;
        bool withExecutable;
        bool withEnglish;
        QString failure;
        QString summary;
    };
    // When both assets are missing, the message names tesseract rather than eng.traineddata, and
    // the counts are 0 and 2; with one asset present they are 1 and 1.
    const Case cases[] = {
        {"nothing shipped", false, false, QStringLiteral("Critical file missing: tesseract was not extracted"),
            QStringLiteral("✅ Tesseract extraction complete: 0 succeeded, 2 failed")},
        {"no language data", true, false, QStringLiteral("Critical file missing: eng.traineddata was not extracted"),
            QStringLiteral("✅ Tesseract extraction complete: 1 succeeded, 1 failed")},
        {"no executable", false, true, QStringLiteral("Critical file missing: tesseract was not extracted"),
            QStringLiteral("✅ Tesseract extraction complete: 1 succeeded, 1 failed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case extracted.
        QDir(bundler.getTesseractDirectory()).removeRecursively();
        QTemporaryDir assets;
        const QString platformDir = assets.path() + QLatin1Char('/') + TesseractBundler::platformAssetSubdir();
        // tessdata is created in every case, so only the chosen files are absent, not their
        // folder.
        QDir().mkpath(platformDir + QStringLiteral("/tessdata"));
        if (c.withExecutable)
            QFile::copy(assetFile(QStringLiteral("tesseract")), platformDir + QStringLiteral("/tesseract"));
        if (c.withEnglish)
            QFile::copy(assetFile(QStringLiteral("tessdata/eng.traineddata")),
                platformDir + QStringLiteral("/tessdata/eng.traineddata"));

        DebugLog::Capture cap;
        // The summary is still logged even though the run ends in an AppException, so the copying
        // goes on past a missing file.
        EXPECT_EQ(failureOf(TesseractBundler(assets.path()).extractTesseract()), c.failure);
        EXPECT_TRUE(cap.contains(c.summary)) << cap.lines().join(QLatin1Char('\n')).toStdString();
        if (!c.withExecutable) {
            // A missing executable produces exactly one warning line for it.
            EXPECT_EQ(cap.linesStartingWith(QStringLiteral("⚠️ Failed to extract tesseract: ")).size(), 1);
        }
    }
}

TEST_F(TesseractBundlerTest, OverlappingCallsShareOneRun)
{
    DebugLog::Capture cap;
    // Two bundler objects over the same assets still share one run: one start line and one copy
    // are logged, and the second caller is not told the bundle was already extracted.
    QCoro::Task<void> first = bundler.extractTesseract();
    QCoro::Task<void> second = TesseractBundler(kAssets).extractTesseract();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("📦 Extracting")).size(), 1);
    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("✅ Extracted: tesseract")).size(), 1);
    EXPECT_FALSE(cap.contains(QStringLiteral("✅ Tesseract binaries already extracted")));

    // A failed run's result reaches every waiter.
    QDir(bundler.getTesseractDirectory()).removeRecursively();
    QTemporaryDir empty;
    TesseractBundler broken(empty.path());
    // Both tasks exist before either is awaited, so the second joins the first run and receives
    // the same AppException.
    QCoro::Task<void> a = broken.extractTesseract();
    QCoro::Task<void> b = broken.extractTesseract();
    const QString expected = QStringLiteral("Critical file missing: tesseract was not extracted");
    EXPECT_EQ(failureOf(std::move(a)), expected);
    EXPECT_EQ(failureOf(std::move(b)), expected);

    // Once a run has ended, the next call starts afresh.
    EXPECT_EQ(failureOf(broken.extractTesseract()), expected);
}

TEST_F(TesseractBundlerTest, VerifyAnswersWhetherTheCopiedExecutableRuns)
{
    {
        DebugLog::Capture cap;
        // Before any extraction the executable is absent, and verify returns false with that
        // single log line.
        EXPECT_FALSE(waitForTask(bundler.verifyTesseract()));
        EXPECT_EQ(cap.lines(),
            QStringList {QStringLiteral("❌ Tesseract executable not found: ") + bundler.getTesseractExePath()});
    }
    {
        waitForTask(bundler.extractTesseract());
        DebugLog::Capture cap;
        EXPECT_TRUE(waitForTask(bundler.verifyTesseract()));
        // Only the beginning of the verified line is checked.
        EXPECT_EQ(cap.linesStartingWith(QStringLiteral("✅ Tesseract verified: tesseract ")).size(), 1)
            << cap.lines().join(QLatin1Char('\n')).toStdString();
    }
    {
        // Replaces the executable with a script that writes to stderr and exits 1; the failure
        // line carries that stderr text.
        writeScript(bundler.getTesseractExePath(), "echo 'bad install' >&2; exit 1");
        DebugLog::Capture cap;
        EXPECT_FALSE(waitForTask(bundler.verifyTesseract()));
        EXPECT_EQ(cap.lines(), QStringList {QStringLiteral("❌ Tesseract verification failed: bad install")});
    }
    {
        // Dropping the execute bit leaves the file present but unstartable, which is logged as a
        // verification error rather than a failed verification.
        QFile::setPermissions(bundler.getTesseractExePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DebugLog::Capture cap;
        EXPECT_FALSE(waitForTask(bundler.verifyTesseract()));
        EXPECT_EQ(cap.linesStartingWith(QStringLiteral("❌ Tesseract verification error: ")).size(), 1);
    }
}

} // namespace
