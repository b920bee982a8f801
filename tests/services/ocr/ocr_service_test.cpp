/*
 * Drives OcrService end to end against real Tesseract runs, shell scripts standing in for it, or
 * canned output, and checks the text, word boxes, log lines, error messages and process counts it
 * produces. Each test builds services through the fixture, which gives every service its own
 * in-memory preferences and one shared CountingRunner for both the bundler and the service, so
 * version checks and recognition runs all pass through it. Tasks are driven to completion with
 * waitForTask, and failures are read back as AppException messages. Recognised text is cached
 * across service instances, so SetUp clears that cache before each test, and tests that count runs
 * reset the counter only after initialisation. Most tests finish by checking that the service's
 * temporary folder holds no files.
 */
#include "services/ocr/ocr_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "harness/memory_key_value_store.h"
#include "platform/qprocess_runner.h"
#include "services/ocr_documents.h"
#include "services/parsing/parsing_service.h"
#include "services/task_wait.h"
#include "support/hostile_documents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <ostream>

namespace {

// Asset folder given to every TesseractBundler here; some tests delete or overwrite the bundle
// unpacked from it and expect later ones to unpack it again.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);
// Exact message expected whenever the program cannot be started because it is not found; for a PDF
// it also appears inside the per-page error and the whole-document error.
const QString kNotFound = QStringLiteral(
    "Tesseract not found. Please install Tesseract OCR and add it to PATH, or set a custom path in Settings.");

// Real processes; recognition runs are counted ("--version" checks are not). Can fail the next
// runs or answer without starting anything.
class CountingRunner : public ProcessRunner {
public:
    // Counts every call whose arguments are anything other than exactly {"--version"}, and does so
    // before the failure checks, so a run made to fail still counts. Tests reset it to zero after
    // initialize() to count recognition runs only.
    std::atomic<int> runs {0};
    // Number of upcoming calls, version checks included, that throw before anything starts; each
    // throw uses up one.
    int failNext = 0;
    // Every recognition run fails to start with this message.
    std::optional<QString> startFailure;
    // When set, each call that gets past the failure checks returns a result holding only this
    // standard output, version checks included, and starts no process.
    std::optional<QByteArray> stubOutput;

    // Order matters: count first, then failNext, then startFailure (which spares version checks so
    // initialisation can still pass), then the stub, and only then a real process. For example,
    // with failNext = 1 a recognition call raises runs by one and then throws "simulated start
    // failure".
    QCoro::Task<ProcessResult> run(
        QString program, QStringList arguments, QMap<QString, QString> env, std::chrono::milliseconds timeout) override
    {
        if (arguments != QStringList {QStringLiteral("--version")})
            ++runs;
        if (failNext > 0) {
            --failNext;
            throw AppException(QStringLiteral("simulated start failure"));
        }
        if (startFailure && arguments != QStringList {QStringLiteral("--version")})
            throw AppException(*startFailure);
        if (stubOutput) {
            ProcessResult r;
            r.standardOutput = *stubOutput;
            co_return r;
        }
        // No failure or stub applies, so the program really runs through QProcessRunner with the
        // same arguments, environment and timeout.
        co_return co_await m_real.run(program, arguments, env, timeout);
    }

private:
    QProcessRunner m_real;
};

// Writes an executable /bin/sh script at the given path, creating its parent folders. The
// ASSERT_TRUE only returns from this helper, so the calling test carries on after a failed open.
void writeScript(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    // Owner-only read, write and execute, set after the content is closed; a caller that wants a
    // program that cannot start removes the execute bit afterwards.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Files, not folders, left in the service's own temporary folder; an empty list shows that
// temporary copies and rendered pages were deleted.
QStringList leftoverTempFiles()
{
    return QDir(OcrService::temporaryFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

class OcrServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Results are shared by every OcrService instance and keyed by file content, so without
        // this a document recognised in an earlier test would come back without a run and break
        // the run counts.
        OcrService::clearCache();
        ASSERT_TRUE(dir.isValid());
    }

    // A fresh in-memory store on each call keeps preferences from leaking between services. An
    // empty tesseractPath leaves the preference unset, so the service chooses the bundled program
    // or the search path by itself.
    std::unique_ptr<OcrService> makeService(const QString &tesseractPath = {}, const QString &assets = kAssets)
    {
        auto store = std::make_shared<MemoryKeyValueStore>();
        if (!tesseractPath.isEmpty())
            store->setValue(PrefsService::kTesseractPath, tesseractPath);
        return std::make_unique<OcrService>(PrefsService(store), TesseractBundler(assets, runner), runner);
    }
    QString path(const QString &rel) const { return dir.path() + QLatin1Char('/') + rel; }
    // Uses EXPECT rather than ASSERT because the helper returns a value; parent folders are
    // created so relative paths with spaces or subfolders work.
    QString pngWith(const QString &rel, const QStringList &lines) const
    {
        const QString p = path(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        EXPECT_TRUE(ocr_documents::writeTextPng(p, lines));
        return p;
    }
    // Returns the AppException message of a failed task, or a marker text when it succeeds, so
    // EXPECT_EQ prints the unexpected success. Exceptions of other types, such as OcrCancelled,
    // are not caught here.
    static QString failureOf(QCoro::Task<QString> task)
    {
        try {
            waitForTask(std::move(task));
        } catch (const AppException &e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    // Per-test scratch folder; SetUp asserts it was created, and it is deleted with the fixture.
    QTemporaryDir dir;
    // Shared by the bundler and the service built in makeService, so both version checks and
    // recognition go through the same counter.
    std::shared_ptr<CountingRunner> runner = std::make_shared<CountingRunner>();
};

// A path containing spaces must be recognised from a copy named tallywick_ocr_ in the service's
// temporary folder, and that copy must be gone once the text is returned.
TEST_F(OcrServiceTest, ImagePathWithWhitespaceIsRecognisedThroughATemporaryCopy)
{
    const QString image = pngWith(QStringLiteral("My Scans/bill scan.png"),
        {QStringLiteral("INVOICE 4821"), QStringLiteral("TOTAL DUE $125.40")});
    auto ocr = makeService();
    DebugLog::Capture cap;
    const QString text = waitForTask(ocr->extractText(image));
    EXPECT_TRUE(text.contains(QStringLiteral("INVOICE 4821"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("$125.40"))) << text.toStdString();
    // The text comes back trimmed, with no leading or trailing blank lines.
    EXPECT_EQ(text, text.trimmed());

    EXPECT_TRUE(cap.contains(QStringLiteral("🔍 Has whitespace: true")));
    const QStringList copies = cap.linesStartingWith(QStringLiteral("📋 Creating temp file copy: "));
    ASSERT_EQ(copies.size(), 1);
    // The log line ends with the copy's path, so cutting off the prefix yields the path Tesseract
    // was given.
    const QString copy = copies.first().mid(QStringLiteral("📋 Creating temp file copy: ").size());
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("tallywick_ocr_")));
    EXPECT_TRUE(copy.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), OcrService::temporaryFolder());
    EXPECT_TRUE(cap.contains(QStringLiteral("🔍 Tesseract input file: ") + copy));
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the copy is removed after recognition";
    EXPECT_TRUE(leftoverTempFiles().isEmpty());

    // The private folder is the user's alone.
    const QFileInfo tmp(OcrService::temporaryFolder());
    // No read or write bits for group or others may be set on the temporary folder.
    EXPECT_EQ(tmp.permissions()
            & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
        QFileDevice::Permissions());
}

TEST_F(OcrServiceTest, ImagePathWithoutWhitespaceIsUsedDirectly)
{
    const QString image = pngWith(QStringLiteral("scans/plain.png"), {QStringLiteral("STATEMENT 7730")});
    auto ocr = makeService();
    DebugLog::Capture cap;
    EXPECT_TRUE(waitForTask(ocr->extractText(image)).contains(QStringLiteral("STATEMENT 7730")));
    EXPECT_TRUE(cap.contains(QStringLiteral("✅ File path has no whitespace, using directly")));
    EXPECT_TRUE(cap.contains(QStringLiteral("🔍 Tesseract input file: ") + image));
    // No line starting with the clipboard mark means no copy was made.
    EXPECT_TRUE(cap.linesStartingWith(QStringLiteral("📋")).isEmpty());
}

TEST_F(OcrServiceTest, UnreadableInputsFailWithTheirMessages)
{
    QFile empty(path(QStringLiteral("empty.png")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString missing = path(QStringLiteral("missing.pdf"));
    const QString emptyPath = empty.fileName();
    auto ocr = makeService();
    // A missing file fails with its own message before any reading is attempted.
    EXPECT_EQ(failureOf(ocr->extractText(missing)), QStringLiteral("File does not exist: ") + missing);
    // An empty file gets the inner "File is empty" exception wrapped in "Cannot read file", with
    // the "Exception: " prefix of the inner error kept.
    EXPECT_EQ(failureOf(ocr->extractText(emptyPath)),
        QStringLiteral("Cannot read file: ") + emptyPath + QStringLiteral(". Error: Exception: File is empty: ")
            + emptyPath);

    QFile notPdf(path(QStringLiteral("garbage.pdf")));
    ASSERT_TRUE(notPdf.open(QIODevice::WriteOnly));
    notPdf.write("this is not a PDF");
    notPdf.close();
    // Only the prefix is checked, since the rest of the message comes from the PDF engine.
    EXPECT_TRUE(failureOf(ocr->extractText(notPdf.fileName())).startsWith(QStringLiteral("Cannot open PDF: ")));
}

// A three-page PDF whose second page is blank: each page gets a header, pages are joined by one
// blank line, and a page with no text leaves no header at all.
TEST_F(OcrServiceTest, MultiPagePdfSeparatesPagesAndSkipsTheEmptyOne)
{
    const QString pdf = path(QStringLiteral("three pages.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(
        pdf, {{QStringLiteral("FIRST PAGE ALPHA 1111")}, {}, {QStringLiteral("THIRD PAGE GAMMA 3333")}}, 20));
    auto ocr = makeService();
    DebugLog::Capture cap;
    const QString text = waitForTask(ocr->extractText(pdf));

    EXPECT_TRUE(cap.contains(QStringLiteral("📄 Processing PDF with 3 page(s)")));
    ASSERT_TRUE(text.startsWith(QStringLiteral("--- Page 1 ---\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("--- Page 2 ---"))) << text.toStdString();
    const qsizetype third = text.indexOf(QStringLiteral("\n\n--- Page 3 ---\n"));
    ASSERT_GT(third, 0) << text.toStdString();
    // Fifteen is the length of "--- Page 1 ---\n", so this cuts out the first page's text up to
    // the separator before page 3.
    const QString first = text.mid(15, third - 15);
    EXPECT_EQ(first, first.trimmed()) << "page text, then exactly one empty line";
    EXPECT_TRUE(first.contains(QStringLiteral("FIRST PAGE ALPHA 1111"))) << text.toStdString();
    EXPECT_TRUE(text.mid(third).contains(QStringLiteral("THIRD PAGE GAMMA 3333"))) << text.toStdString();
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));

    // Three runs even though page 2 yields nothing: the blank page is recognised and then left out
    // of the text.
    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("🔍 Running Tesseract with file: ")).size(), 3);
    EXPECT_TRUE(leftoverTempFiles().isEmpty()) << leftoverTempFiles().join(QLatin1Char(' ')).toStdString();
}

TEST_F(OcrServiceTest, SinglePagePdfHasNoSeparator)
{
    const QString pdf = path(QStringLiteral("one.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {{QStringLiteral("ONLY PAGE DELTA 4444")}}, 20));
    auto ocr = makeService();
    const QString text = waitForTask(ocr->extractText(pdf));
    EXPECT_TRUE(text.contains(QStringLiteral("ONLY PAGE DELTA 4444"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("--- Page"))) << text.toStdString();
    EXPECT_TRUE(leftoverTempFiles().isEmpty());
}

// Render size is the page size in points times 200/72, truncated: 612 x 792 gives 1700 x 2200, and
// 595.276 x 841.89 gives 1653.5 and 2338.6, so 1653 x 2338.
TEST_F(OcrServiceTest, PdfPagesRenderOverWhiteAt200Dpi)
{
    EXPECT_EQ(OcrService::pageRenderSize(QSizeF(612, 792)), QSize(1700, 2200));
    EXPECT_EQ(OcrService::pageRenderSize(QSizeF(595.276, 841.89)), QSize(1653, 2338)); // truncated

    const QString pdf = path(QStringLiteral("page.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {{QStringLiteral("X")}}));
    const QImage image = OcrService::renderPdfPage(pdf, 1);
    ASSERT_FALSE(image.isNull());
    // 595 x 842 pt gives 1652.8 and 2338.9, truncated to 1652 x 2338.
    EXPECT_EQ(image.size(), QSize(1652, 2338)); // QPdfWriter's A4 is 595 x 842 pt
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255)) << "paper must not come out transparent or black";
    // Page numbers start at 1; 0 and one past the last page give a null image.
    EXPECT_TRUE(OcrService::renderPdfPage(pdf, 0).isNull());
    EXPECT_TRUE(OcrService::renderPdfPage(pdf, 2).isNull());
}

TEST_F(OcrServiceTest, MissingExecutableMapsToTesseractNotFound)
{
    const QString image = pngWith(QStringLiteral("a.png"), {QStringLiteral("HELLO")});
    // The configured path lies in a folder that does not exist, so the program cannot be found.
    auto ocr = makeService(path(QStringLiteral("no such dir/tesseract")));
    EXPECT_EQ(failureOf(ocr->extractText(image)), kNotFound);

    // A PDF's pages fail one by one; a document none of whose pages could be read is an error,
    // not empty text, and is not remembered.
    const QString pdf = path(QStringLiteral("b.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {{QStringLiteral("HELLO")}}));
    DebugLog::Capture cap;
    const QString everyPageFailed = QStringLiteral("No page of the PDF could be read: ") + kNotFound;
    EXPECT_EQ(failureOf(ocr->extractText(pdf)), everyPageFailed);
    EXPECT_TRUE(cap.contains(QStringLiteral("⚠️ Error processing page 1: Exception: ") + kNotFound));
    // The second attempt raises runs by exactly one, which shows the failure was not cached and
    // the page was tried again.
    const int runs = runner->runs;
    EXPECT_EQ(failureOf(ocr->extractText(pdf)), everyPageFailed);
    EXPECT_EQ(runner->runs, runs + 1);
    EXPECT_TRUE(leftoverTempFiles().isEmpty());
}

// Failures other than a missing program keep their own message: a non-zero exit gives the exit
// code and standard error, and a file without execute permission gives the runner's start failure.
TEST_F(OcrServiceTest, OtherProcessFailuresPassUnchanged)
{
    const QString image = pngWith(QStringLiteral("c.png"), {QStringLiteral("HELLO")});
    const QString failing = path(QStringLiteral("bin/failing-tesseract"));
    writeScript(failing, "echo 'Error in pixReadStream' >&2; exit 3");
    EXPECT_EQ(failureOf(makeService(failing)->extractText(image)),
        QStringLiteral("Tesseract failed with exit code 3: Error in pixReadStream"));

    const QString notExecutable = path(QStringLiteral("bin/plain-file"));
    writeScript(notExecutable, "exit 0");
    // Clearing the execute bit turns the script into a file that exists but cannot start.
    QFile::setPermissions(notExecutable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString message = failureOf(makeService(notExecutable)->extractText(image));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to start ") + notExecutable)) << message.toStdString();
}

// Only a start failure saying the program is missing becomes kNotFound; the same words in a
// program's error output stay a plain exit failure.
TEST_F(OcrServiceTest, OnlyAProgramThatCannotBeFoundIsReportedAsTesseractNotFound)
{
    const QString image = pngWith(QStringLiteral("d.png"), {QStringLiteral("HELLO")});
    const struct {
        const char *startFailure; // the runner cannot start the program
        const char *errorOutput; // or the program runs and fails, saying this
        QString expected;
    } cases[] = {
        {"Program not found: /opt/ocr/tesseract", nullptr, kNotFound},
        {"Cannot find /opt/ocr/tesseract", nullptr, kNotFound},
        {"Failed to start /opt/ocr/tesseract: Permission denied", nullptr,
            QStringLiteral("Failed to start /opt/ocr/tesseract: Permission denied")},
        {nullptr, "Error, config file not found",
            QStringLiteral("Tesseract failed with exit code 1: Error, config file not found")},
        {nullptr, "Cannot find image header",
            QStringLiteral("Tesseract failed with exit code 1: Cannot find image header")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.startFailure ? c.startFailure : c.errorOutput);
        QString exe = QStringLiteral("/opt/ocr/tesseract");
        // The runner is shared by every case, so a previous case's start failure is cleared first.
        runner->startFailure.reset();
        if (c.startFailure) {
            runner->startFailure = QString::fromUtf8(c.startFailure);
        } else {
            // Each case gets its own script path; the image is the same each time, which works
            // because failures are not cached.
            exe = path(QStringLiteral("bin/failing-") + QString::number(++n));
            writeScript(exe, "echo '" + QByteArray(c.errorOutput) + "' >&2; exit 1");
        }
        // A new service per case, so each one reads the configured path from its own store.
        EXPECT_EQ(failureOf(makeService(exe)->extractText(image)), c.expected);
    }
}

TEST_F(OcrServiceTest, ChildEnvironmentPointsBundledProgramsAtTheBundledData)
{
    const QString image = pngWith(QStringLiteral("env.png"), {QStringLiteral("HELLO")});
    // Prints TESSDATA_PREFIX and OMP_THREAD_LIMIT as seen by the child; an unset variable prints
    // as nothing.
    const QByteArray printEnv = "echo \"prefix=$TESSDATA_PREFIX omp=$OMP_THREAD_LIMIT\"";
    const QString tessdata = TesseractBundler(kAssets).getTessdataPath();
    const QString bundleDir = TesseractBundler(kAssets).getTesseractDirectory();
    struct Case {
        QString executable;
        QString prefix;
    };
    // The first three paths get the bundled tessdata as prefix; the program under opt/bin gets
    // none.
    const Case cases[] = {
        {path(QStringLiteral("user install/tesseract.exe")), tessdata},
        {path(QStringLiteral("Library/Application Support/ocr/tesseract")), tessdata},
        {bundleDir + QStringLiteral("/tesseract-wrapper"), tessdata},
        {path(QStringLiteral("opt/bin/tesseract")), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        writeScript(c.executable, printEnv);
        DebugLog::Capture cap;
        EXPECT_EQ(waitForTask(makeService(c.executable)->extractText(image)),
            QStringLiteral("prefix=") + c.prefix + QStringLiteral(" omp=1"));
        // The prefix is logged exactly when the child is given one.
        EXPECT_EQ(cap.contains(QStringLiteral("🔍 Using TESSDATA_PREFIX: ") + tessdata), !c.prefix.isEmpty());
    }

    // The user's own thread limit wins.
    qputenv("OMP_THREAD_LIMIT", "2");
    const QString exe = path(QStringLiteral("opt/bin/tesseract"));
    // The same image, with the same bytes, was just read by this program, so without clearing the
    // cache the earlier "omp=1" text would come back without a run.
    OcrService::clearCache();
    const QString text = waitForTask(makeService(exe)->extractText(image));
    // Unset straight after the run so later tests see the default environment.
    qunsetenv("OMP_THREAD_LIMIT");
    EXPECT_EQ(text, QStringLiteral("prefix= omp=2"));
}

TEST_F(OcrServiceTest, ExecutableChoice)
{
    {
        auto ocr = makeService(QStringLiteral("/custom/tesseract"));
        DebugLog::Capture cap;
        waitForTask(ocr->initialize());
        EXPECT_EQ(ocr->executablePath(), QStringLiteral("/custom/tesseract"));
        // Nothing is logged for a configured path.
        EXPECT_TRUE(cap.lines().isEmpty()) << "a configured path is taken unchecked";
    }
    {
        auto ocr = makeService();
        DebugLog::Capture cap;
        waitForTask(ocr->initialize());
        const QString bundled = TesseractBundler(kAssets).getTesseractExePath();
        // With no configured path, the bundled executable unpacked from the assets is chosen.
        EXPECT_EQ(ocr->executablePath(), bundled);
        EXPECT_TRUE(cap.contains(QStringLiteral("✅ Using bundled Tesseract: ") + bundled));
        const int runs = runner->runs;
        waitForTask(ocr->initialize());
        // A second initialize adds no counted run.
        EXPECT_EQ(runner->runs, runs) << "initialises once";
    }
    {
        // Nothing shipped: falls back to the search path, where the system's Tesseract still works.
        QDir(TesseractBundler(kAssets).getTesseractDirectory()).removeRecursively();
        QTemporaryDir noAssets;
        auto ocr = makeService({}, noAssets.path());
        DebugLog::Capture cap;
        waitForTask(ocr->initialize());
        EXPECT_EQ(ocr->executablePath(), QStringLiteral("tesseract"));
        EXPECT_TRUE(cap.contains(QStringLiteral(
            "⚠️ Bundled Tesseract failed: Exception: Critical file missing: tesseract was not extracted")));
        EXPECT_TRUE(cap.contains(QStringLiteral("⚠️ Falling back to system PATH")));
        const QString image = pngWith(QStringLiteral("path.png"), {QStringLiteral("FALLBACK 9090")});
        // This step needs a Tesseract installed on the system search path.
        EXPECT_TRUE(waitForTask(ocr->extractText(image)).contains(QStringLiteral("FALLBACK 9090")));
    }
    {
        // An unpacked program that does not run (a complete bundle whose executable is broken).
        const TesseractBundler bundler(kAssets);
        // Unpacks a complete bundle, then replaces its executable with a script that exits 1, so
        // the bundled program fails its check.
        waitForTask(bundler.extractTesseract());
        writeScript(bundler.getTesseractExePath(), "exit 1");
        auto ocr = makeService();
        DebugLog::Capture cap;
        waitForTask(ocr->initialize());
        EXPECT_EQ(ocr->executablePath(), QStringLiteral("tesseract"));
        EXPECT_TRUE(cap.contains(
            QStringLiteral("⚠️ Bundled Tesseract failed: Exception: Failed to verify bundled Tesseract")));
        // Removes the broken bundle so later tests unpack a working one.
        QDir(bundler.getTesseractDirectory()).removeRecursively();
    }
}

// The cache key is the file's bytes, not its path: a copy elsewhere, read by a different service
// instance, is answered without a run.
TEST_F(OcrServiceTest, IdenticalBytesAreRecognisedOnce)
{
    const QString picked = pngWith(QStringLiteral("picked.png"), {QStringLiteral("CACHED 5150")});
    const QString vaultCopy = path(QStringLiteral("vault/2024-03-07/picked.png"));
    QDir().mkpath(QFileInfo(vaultCopy).absolutePath());
    ASSERT_TRUE(QFile::copy(picked, vaultCopy));

    auto ocr = makeService();
    waitForTask(ocr->initialize());
    // Reset after initialize so the counts below are recognition runs only.
    runner->runs = 0;
    const QString first = waitForTask(ocr->extractText(picked));
    EXPECT_TRUE(first.contains(QStringLiteral("CACHED 5150")));
    EXPECT_EQ(runner->runs, 1);

    DebugLog::Capture cap;
    EXPECT_EQ(waitForTask(makeService()->extractText(vaultCopy)), first) << "shared across instances";
    EXPECT_EQ(runner->runs, 1) << "no process for identical bytes";
    // No Tesseract log lines at all means the cached answer was taken before any input file was
    // chosen.
    EXPECT_TRUE(cap.linesStartingWith(QStringLiteral("🔍 Tesseract")).isEmpty());

    // Other bytes are recognised anew.
    const QString other = pngWith(QStringLiteral("other.png"), {QStringLiteral("CACHED 5151")});
    EXPECT_TRUE(waitForTask(ocr->extractText(other)).contains(QStringLiteral("CACHED 5151")));
    EXPECT_EQ(runner->runs, 2);
}

TEST_F(OcrServiceTest, FailuresAreNotRemembered)
{
    const QString image = pngWith(QStringLiteral("retry.png"), {QStringLiteral("RETRY 6006")});
    auto ocr = makeService();
    waitForTask(ocr->initialize());
    runner->runs = 0;
    // Only the first recognition call throws; the second really runs.
    runner->failNext = 1;
    EXPECT_EQ(failureOf(ocr->extractText(image)), QStringLiteral("simulated start failure"));
    EXPECT_TRUE(waitForTask(ocr->extractText(image)).contains(QStringLiteral("RETRY 6006")));
    // Two runs: the failed attempt counts, and the retry found nothing cached.
    EXPECT_EQ(runner->runs, 2);
}

// With kCacheCapacity + 1 distinct documents, one too many for the cache, the oldest must be
// evicted while the newest stays.
TEST_F(OcrServiceTest, CacheKeepsOnlyTheMostRecentDocuments)
{
    // Every call returns this output, and the trailing newline is trimmed, so each result is "stub
    // text".
    runner->stubOutput = QByteArray("stub text\n");
    // A configured path is taken without checking, and the stub answers, so nothing at this path
    // has to exist.
    auto ocr = makeService(QStringLiteral("/stub/tesseract"));
    QStringList files;
    for (int i = 0; i <= OcrService::kCacheCapacity; ++i) {
        const QString f = path(QStringLiteral("doc%1.png").arg(i));
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Each file holds its own index, so every file has different bytes and a separate cache
        // entry; the content need not be a real image because the stub answers.
        out.write(QByteArray::number(i));
        out.close();
        files << f;
        EXPECT_EQ(waitForTask(ocr->extractText(f)), QStringLiteral("stub text"));
    }
    EXPECT_EQ(runner->runs, OcrService::kCacheCapacity + 1);
    waitForTask(ocr->extractText(files.last()));
    // The last document read is still cached.
    EXPECT_EQ(runner->runs, OcrService::kCacheCapacity + 1) << "recent entry kept";
    waitForTask(ocr->extractText(files.first()));
    // Document 0 was the oldest of the kCacheCapacity + 1 entries and was evicted, so it costs one
    // more run.
    EXPECT_EQ(runner->runs, OcrService::kCacheCapacity + 2) << "oldest entry evicted";
}

} // namespace

TEST_F(OcrServiceTest, HostilePdfsAreRefusedOrReadWithinLimits)
{
    auto ocr = makeService();
    PdfRenderClient::Limits limits;
    limits.openTimeout = std::chrono::seconds(5);
    // A 5 s open timeout; the loop test expects the message to name it and the whole call to end
    // within 20 s.
    ocr->setRenderLimits(limits);

    // A page tree the PDF engine would walk for ever.
    const QString loop = path(QStringLiteral("loop.pdf"));
    ASSERT_TRUE(hostile_documents::write(loop, hostile_documents::loopingPageTreePdf()));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failureOf(ocr->extractText(loop)),
        QStringLiteral("Cannot open PDF: ") + loop + QStringLiteral(": opening the file took longer than 5 s"));
    // An upper bound on wall time, in milliseconds, well above the 5 s open limit.
    EXPECT_LT(timer.elapsed(), 20'000);

    // A 7000 pt page is read at a lower resolution instead of taking gigabytes.
    const QString huge = path(QStringLiteral("huge.pdf"));
    // At 200 dpi a 7000 pt side would be 7000 x 200 / 72, about 19444 pixels; the text must still
    // be found with no warning lines logged.
    ASSERT_TRUE(hostile_documents::write(huge, hostile_documents::largePagePdf(7000)));
    DebugLog::Capture cap;
    EXPECT_TRUE(waitForTask(ocr->extractText(huge)).contains(QStringLiteral("TOTAL DUE")));
    EXPECT_TRUE(cap.linesStartingWith(QStringLiteral("⚠️")).isEmpty())
        << cap.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(leftoverTempFiles().isEmpty());
}

TEST_F(OcrServiceTest, PdfPagesAreReportedAndCancelStopsBetweenThem)
{
    const QString pdf = path(QStringLiteral("long.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(
        pdf, {{QStringLiteral("PAGE ONE")}, {QStringLiteral("PAGE TWO")}, {QStringLiteral("PAGE THREE")}}, 20));
    auto ocr = makeService();
    waitForTask(ocr->initialize());
    runner->runs = 0;

    // Pairs of (page, page count) in the order onPage reports them.
    QList<std::pair<int, int>> seen;
    OcrProgress progress;
    progress.onPage = [&](int page, int count) { seen.append({page, count}); };
    // Turns true once two pages have been reported, so the check made before page 3 stops the
    // work.
    progress.isCancelled = [&] { return seen.size() >= 2; };
    try {
        waitForTask(ocr->extractText(pdf, progress));
        ADD_FAILURE() << "not cancelled";
    } catch (const OcrCancelled &) {
    }
    // onPage is called for a page before the cancel check that follows it, which is why both pages
    // 1 and 2 are reported.
    EXPECT_EQ(seen, (QList<std::pair<int, int>> {{1, 3}, {2, 3}}));
    EXPECT_EQ(runner->runs, 2) << "the page being read finishes, the next is not started";
    EXPECT_TRUE(leftoverTempFiles().isEmpty());

    // Not cancelled: every page is reported, and the text is remembered as usual.
    seen.clear();
    progress.isCancelled = [] { return false; };
    // The same progress object with cancellation off must see all three pages reported.
    EXPECT_TRUE(waitForTask(ocr->extractText(pdf, progress)).contains(QStringLiteral("PAGE THREE")));
    EXPECT_EQ(seen.size(), 3);
}

// ---- text layer ----------------------------------------------------------------------------------

namespace {

// Lines written as real PDF text; the BornDigital case expects them back exactly, joined by
// newlines.
const QStringList kBornDigitalLines = {QStringLiteral("RIVERSIDE MEDICAL CENTER"),
    QStringLiteral("Statement Date: 03/21/2024"), QStringLiteral("99213 Office visit, established patient $185.00"),
    QStringLiteral("Patient Balance Due: $383.70")};
// Lines shown as an image in the scanned cases, so only recognition can read them.
const QStringList kScannedLines = {QStringLiteral("LAKESIDE FAMILY CLINIC"), QStringLiteral("DATE: 05/14/2024"),
    QStringLiteral("Consultation and blood test $240.00")};

// One layer-choice case: the pages to write, whether the alwaysUseOcr preference is set, the
// expected number of recognition runs, and text that must or must not appear.
struct LayerChoiceCase {
    const char *name;
    QList<ocr_documents::PdfPage> pages;
    bool alwaysUseOcr;
    int tesseractRuns;
    QStringList present;
    QStringList absent;
};

// Makes gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const LayerChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Adds parameters to the OCR fixture, so each case also gets a cleared cache, a scratch folder and
// a fresh runner.
class TextLayerChoiceTest : public OcrServiceTest, public ::testing::WithParamInterface<LayerChoiceCase> { };

} // namespace

TEST_P(TextLayerChoiceTest, PagesWithAUsableTextLayerAreReadFromItOthersAreRecognised)
{
    const LayerChoiceCase &c = GetParam();
    const QString pdf = path(QStringLiteral("document.pdf"));
    ASSERT_TRUE(ocr_documents::writeMixedPdf(pdf, c.pages));
    // The service is built directly instead of through makeService because the alwaysUseOcr
    // preference must be set first.
    auto store = std::make_shared<MemoryKeyValueStore>();
    PrefsService prefs(store);
    if (c.alwaysUseOcr)
        prefs.setAlwaysUseOcr(true);
    OcrService ocr(prefs, TesseractBundler(kAssets, runner), runner);

    const QString text = waitForTask(ocr.extractText(pdf));
    // The runner is fresh for each case and version checks are not counted, so this is the number
    // of pages that were recognised.
    EXPECT_EQ(runner->runs.load(), c.tesseractRuns) << text.toStdString();
    for (const QString &expected : c.present)
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
    for (const QString &unexpected : c.absent)
        EXPECT_FALSE(text.contains(unexpected)) << unexpected.toStdString() << " in:\n" << text.toStdString();
    EXPECT_TRUE(leftoverTempFiles().isEmpty());
}

// Cases are named after their name field, so each one shows up in the test list by that name.
INSTANTIATE_TEST_SUITE_P(Cases, TextLayerChoiceTest,
    ::testing::Values(
        // Read exactly as written: one line per line, no recognition.
        LayerChoiceCase {
            "BornDigital", {{kBornDigitalLines}}, false, 0, {kBornDigitalLines.join(QLatin1Char('\n'))}, {}},
        LayerChoiceCase {"Scanned", {{kScannedLines, true}}, false, 1, {QStringLiteral("LAKESIDE FAMILY CLINIC")}, {}},
        LayerChoiceCase {"MixedPages", {{kBornDigitalLines}, {kScannedLines, true}}, false, 1,
            {QStringLiteral("--- Page 1 ---\n") + kBornDigitalLines.join(QLatin1Char('\n'))
                    + QStringLiteral("\n\n--- Page 2 ---\n"),
                QStringLiteral("LAKESIDE FAMILY CLINIC")},
            {}},
        // A scan with another program's hidden OCR of poor quality is recognised again.
        LayerChoiceCase {"GarbageLayer",
            {{kScannedLines, true,
                {QStringLiteral("LAKFS1DE FAM1LY CL1N1C DATF 0S/l4/2OZ4"),
                    QStringLiteral("Cnsltn qnd bl00d tst $Z4O.OO Pt#nt Rspnsb1ty xq7 lkjh")}}},
            false, 1, {QStringLiteral("LAKESIDE FAMILY CLINIC")}, {QStringLiteral("LAKFS1DE")}},
        // A stamp is not a text layer: the page is recognised.
        LayerChoiceCase {"StampOnAScan", {{kScannedLines, true, {QStringLiteral("Page 1 of 1")}}}, false, 1,
            {QStringLiteral("LAKESIDE FAMILY CLINIC")}, {}},
        LayerChoiceCase {
            "AlwaysUseOcr", {{kBornDigitalLines}}, true, 1, {QStringLiteral("RIVERSIDE MEDICAL CENTER")}, {}}),
    [](const ::testing::TestParamInfo<LayerChoiceCase> &info) { return std::string(info.param.name); });

TEST_F(OcrServiceTest, TextLayerGivesTheFieldsRecognitionGives)
{
    // Generated bills, each read once from its text layer and once by recognition.
    const QList<QStringList> bills = {
        ocr_documents::billLines(),
        {QStringLiteral("PROVIDER: Springfield Family Clinic"), QStringLiteral("DATE: 02/11/2024"),
            QStringLiteral("Follow up consultation"), QStringLiteral("99214 Office visit $210.00"),
            QStringLiteral("Amount Due: $210.00")},
        {QStringLiteral("Lakeside Orthopedic Associates"), QStringLiteral("Service date 11/30/2023"),
            QStringLiteral("MRI of the knee without contrast $1,250.00"),
            QStringLiteral("73721 J3301 Injection $85.50"), QStringLiteral("You owe: $1,335.50")},
    };
    auto layerStore = std::make_shared<MemoryKeyValueStore>();
    auto ocrStore = std::make_shared<MemoryKeyValueStore>();
    // Only this store asks for recognition even where a text layer exists; the other store keeps
    // the default.
    PrefsService(ocrStore).setAlwaysUseOcr(true);
    OcrService fromLayer(PrefsService(layerStore), TesseractBundler(kAssets, runner), runner);
    OcrService recognised(PrefsService(ocrStore), TesseractBundler(kAssets, runner), runner);
    const ParsingService parsing;
    for (qsizetype i = 0; i < bills.size(); ++i) {
        const QString pdf = path(QStringLiteral("bill%1.pdf").arg(i));
        ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {bills[i]}, 14));
        const int runsBefore = runner->runs;
        const QString layerText = waitForTask(fromLayer.extractText(pdf));
        // The layer-reading service must read the PDF without any run.
        EXPECT_EQ(runner->runs, runsBefore) << "read without recognition";
        const QString ocrText = waitForTask(recognised.extractText(pdf));
        EXPECT_EQ(runner->runs, runsBefore + 1);
        // Both readings must yield the same parsed fields, compared as JSON text.
        EXPECT_EQ(parsing.parse(layerText).toJsonText(), parsing.parse(ocrText).toJsonText())
            << "layer:\n"
            << layerText.toStdString() << "\nrecognised:\n"
            << ocrText.toStdString();
    }
}

namespace {

// Returns the first word whose text matches exactly, or null; the pointer is only valid while the
// page is.
const OcrWord *findWord(const PageWords &page, const QString &text)
{
    for (const OcrWord &w : page.words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

// The words come from the same reading as the text, with boxes on their page: recognised ones
// in pixels with Tesseract's confidence, a text layer's in points without one.
TEST_F(OcrServiceTest, DocumentsCarryTheirWordsWithBoxesFromTheReadingThatGaveTheText)
{
    auto ocr = makeService();
    const QString image = pngWith(QStringLiteral("statement.png"), ocr_documents::statementLines());
    const RecognizedDocument fromImage = waitForTask(ocr->extractDocument(image));
    ASSERT_EQ(fromImage.pages.size(), 1);
    const PageWords &picture = fromImage.pages.first();
    EXPECT_FALSE(fromImage.notRead);
    EXPECT_FALSE(picture.notRead);
    // Recognised boxes are in the image's own pixels, so the page size is the PNG's size.
    EXPECT_EQ(picture.size, QImage(image).size());
    EXPECT_EQ(fromImage.text, picture.text()) << "text and words agree";
    // extractText and extractDocument give the same text for the same file.
    EXPECT_EQ(waitForTask(ocr->extractText(image)), fromImage.text);
    const OcrWord *due = findWord(picture, QStringLiteral("$245.00"));
    const OcrWord *label = findWord(picture, QStringLiteral("due"));
    ASSERT_TRUE(due && label) << fromImage.text.toStdString();
    EXPECT_GT(due->confidence, 80);
    EXPECT_TRUE(QRect(QPoint(0, 0), picture.size).contains(due->box));
    EXPECT_GT(due->box.left(), label->box.right()) << "the amount stands right of its label";
    // Vertical centres that differ by less than the label's height place both words on one line.
    EXPECT_LT(std::abs(due->box.center().y() - label->box.center().y()), label->box.height()) << "on one line";

    // A PDF read from its text layer: the same words, placed in points on the page.
    const QString layerPdf = path(QStringLiteral("layer.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(
        layerPdf, {ocr_documents::statementLines(), {QStringLiteral("Page two of your statement 777")}}, 14));
    const RecognizedDocument fromLayer = waitForTask(ocr->extractDocument(layerPdf));
    // One run in total after the image was read twice and the PDF once: the second image read
    // started no process, and the text layer needed none.
    EXPECT_EQ(runner->runs.load(), 1) << "the image only; the layer needs no recognition";
    ASSERT_EQ(fromLayer.pages.size(), 2);
    const PageWords &first = fromLayer.pages.first();
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(fromLayer.pages.last().page, 2);
    // Layer pages keep the PDF's own size in points; QPdfWriter's A4 is 595 x 842.
    EXPECT_EQ(first.size, QSize(595, 842)) << "A4 in points";
    const OcrWord *layerDue = findWord(first, QStringLiteral("$245.00"));
    const OcrWord *layerLabel = findWord(first, QStringLiteral("Amount"));
    ASSERT_TRUE(layerDue && layerLabel);
    // Words from a text layer carry -1, since they have no recognition confidence.
    EXPECT_EQ(layerDue->confidence, -1);
    EXPECT_TRUE(QRect(QPoint(0, 0), first.size).contains(layerDue->box))
        << layerDue->box.x() << "," << layerDue->box.y();
    EXPECT_GT(layerDue->box.left(), layerLabel->box.right());
    // In points the two words' centres lie within 4 of each other, on one line.
    EXPECT_LT(std::abs(layerDue->box.center().y() - layerLabel->box.center().y()), 4);
    EXPECT_GT(layerLabel->box.height(), 5);
    EXPECT_TRUE(fromLayer.text.contains(QStringLiteral("Amount due $245.00"))) << fromLayer.text.toStdString();

    // A scanned page: recognised, numbered as its page.
    const QString scan = path(QStringLiteral("scan.pdf"));
    // Page 1 is real text and page 2 is the statement as an image, so only page 2 is recognised.
    ASSERT_TRUE(ocr_documents::writeMixedPdf(
        scan, {{{QStringLiteral("Cover letter for you")}}, {ocr_documents::statementLines(), true}}, 14));
    const RecognizedDocument scanned = waitForTask(ocr->extractDocument(scan));
    ASSERT_EQ(scanned.pages.size(), 2);
    // A recognised page keeps its own page number within the document.
    EXPECT_EQ(scanned.pages.last().page, 2);
    const OcrWord *scannedDue = findWord(scanned.pages.last(), QStringLiteral("$245.00"));
    ASSERT_TRUE(scannedDue) << scanned.text.toStdString();
    EXPECT_GT(scannedDue->confidence, 80);
    // The document's text ends with the recognised page's text.
    EXPECT_TRUE(scanned.text.endsWith(scanned.pages.last().text()));
    EXPECT_TRUE(leftoverTempFiles().isEmpty()) << leftoverTempFiles().join(QLatin1Char(' ')).toStdString();
}

// A blank image, random noise and a tiny garbled picture all give a page marked as not read, and
// so a document marked as not read; a clear statement is read.
TEST_F(OcrServiceTest, PagesWithTooFewOrTooDoubtfulWordsAreNotRead)
{
    struct Case {
        const char *name;
        std::function<bool(const QString &)> write;
        bool notRead;
    };
    const QList<Case> cases {
        {"blank page", [](const QString &p) { return ocr_documents::writeTextPng(p, {}); }, true},
        {"noise", [](const QString &p) { return ocr_documents::writeNoisePng(p, QSize(900, 700), 7); }, true},
        {"tiny garbled picture", [](const QString &p) { return ocr_documents::writeTinyGarbledPng(p); }, true},
        {"statement", [](const QString &p) { return ocr_documents::writeTextPng(p, ocr_documents::statementLines()); },
            false},
    };
    auto ocr = makeService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = path(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        ASSERT_TRUE(c.write(image));
        const RecognizedDocument document = waitForTask(ocr->extractDocument(image));
        EXPECT_EQ(document.notRead, c.notRead) << document.text.toStdString();
        ASSERT_EQ(document.pages.size(), 1);
        EXPECT_EQ(document.pages.first().notRead, c.notRead)
            << document.pages.first().words.size() << " words, mean confidence "
            << document.pages.first().meanConfidence();
    }
    EXPECT_TRUE(leftoverTempFiles().isEmpty()) << leftoverTempFiles().join(QLatin1Char(' ')).toStdString();

    // In a document of several pages, the page that cannot be read is left out of the text.
    const QString pdf = path(QStringLiteral("with noise.pdf"));
    {
        // Builds a two-page PDF at 200 dpi: page 1 is the noise image from the loop above
        // stretched over the whole page, page 2 is the statement drawn as text.
        QPdfWriter writer(pdf);
        writer.setResolution(200);
        QPainter painter(&writer);
        // Relies on the "noise" case above having written noise.png in the scratch folder.
        QImage noise(path(QStringLiteral("noise.png")));
        painter.drawImage(QRect(0, 0, writer.width(), writer.height()), noise);
        writer.newPage();
        painter.setFont(ocr_documents::documentFont(14));
        // Lines start 300 units down and step 90 at the writer's 200 dpi, which keeps them apart.
        int y = 300;
        for (const QString &line : ocr_documents::statementLines()) {
            painter.drawText(200, y, line);
            y += 90;
        }
    }
    const RecognizedDocument mixed = waitForTask(ocr->extractDocument(pdf));
    EXPECT_FALSE(mixed.notRead);
    // The noise page is left out, header and all, while page 2 keeps its own number in its header.
    EXPECT_FALSE(mixed.text.contains(QStringLiteral("--- Page 1 ---"))) << mixed.text.toStdString();
    EXPECT_TRUE(mixed.text.startsWith(QStringLiteral("--- Page 2 ---\nLAKESIDE FAMILY PRACTICE")))
        << mixed.text.toStdString();
}

// Scans as scanners and phones deliver them: at half the resolution recognition wants, and on
// their side or head. Each is read upright, with upright word boxes.
TEST_F(OcrServiceTest, SmallAndTurnedScansAreReadUpright)
{
    struct Case {
        const char *name;
        int dpi;
        int degrees;
        // 90 degrees is undone by a 270 degree turn, 180 by 180.
        int rotation; // the turn that set it upright
    };
    const QList<Case> cases {
        {"150 dpi", 150, 0, 0},
        {"on its side", 300, 90, 270},
        {"on its head", 300, 180, 180},
    };
    auto ocr = makeService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = path(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        ASSERT_TRUE(ocr_documents::writeScannedPagePng(image, ocr_documents::statementLines(), c.dpi, c.degrees));
        DebugLog::Capture log;
        const RecognizedDocument document = waitForTask(ocr->extractDocument(image));
        ASSERT_FALSE(document.notRead) << document.text.toStdString();
        for (const QString &line : {QStringLiteral("Service date 08/05/2024"), QStringLiteral("Amount due $245.00"),
                 QStringLiteral("LAKESIDE FAMILY PRACTICE")})
            EXPECT_TRUE(document.text.contains(line)) << line.toStdString() << " not in:\n"
                                                      << document.text.toStdString();
        const PageWords &page = document.pages.first();
        // The rotation recorded on the page is the turn that was applied to set it upright.
        EXPECT_EQ(page.rotation, c.rotation);
        const OcrWord *lakeside = findWord(page, QStringLiteral("LAKESIDE"));
        ASSERT_TRUE(lakeside);
        // In upright coordinates a word is much wider than it is tall; a box from a turned page
        // would stand on end.
        EXPECT_GT(lakeside->box.width(), 2 * lakeside->box.height()) << "the word lies along its line";
        if (c.dpi < 300) {
            // 300 dpi wanted over 150 dpi given is a factor of 2, logged with two decimals.
            EXPECT_TRUE(log.contains(QStringLiteral("🔍 Small scan enlarged 2.00 times before recognition")));
        }
    }
    EXPECT_TRUE(leftoverTempFiles().isEmpty()) << leftoverTempFiles().join(QLatin1Char(' ')).toStdString();
}
