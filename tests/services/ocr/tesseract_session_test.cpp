/*
 * Tests TesseractSession, which keeps one Tesseract process running and feeds it page images one
 * at a time, together with OcrService's use of such sessions for rendered PDF pages. The fixture
 * resolves the executable and environment the service would use, and starts sessions through
 * QProcessRunner::startSession with the arguments for a given dpi. It renders text pages as PNGs,
 * and singleRun runs Tesseract once per image with the same TSV options, so its words can be
 * compared with a session's. Process state is checked directly through kill and Linux /proc: alive
 * probes a process id, and tesseractChildren counts non-zombie Tesseract children of this test.
 */
#include "services/ocr/tesseract_session.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "harness/memory_key_value_store.h"
#include "models/page_words.h"
#include "platform/qprocess_runner.h"
#include "services/ocr/ocr_progress.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "services/task_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>

namespace {

const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

// An executable path plus the environment variables to start it with.
struct Tesseract {
    QString exe;
    QMap<QString, QString> environment;
};

// The program and data the service would use.
Tesseract tesseract()
{
    // Initialises an OcrService over fresh in-memory preferences to learn the executable path it
    // settles on. The environment then points Tesseract at the extracted language data and limits
    // it to one OpenMP thread.
    TesseractBundler bundler(kAssets);
    OcrService ocr(PrefsService(std::make_shared<MemoryKeyValueStore>()), bundler);
    waitForTask(ocr.initialize());
    return {ocr.executablePath(),
        {{QStringLiteral("TESSDATA_PREFIX"), bundler.getTessdataPath()},
            {QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1")}}};
}

bool alive(qint64 pid)
{
    // Signal 0 tests for the process without signalling it. A pid of 0 or less is refused first,
    // because kill would then address a process group.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0 && QFileInfo::exists(QStringLiteral("/proc/%1/cmdline").arg(pid));
}

// Tesseract children of this test that have not ended (killed ones not yet collected do not count).
int tesseractChildren()
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    // Each stat line reads "pid (comm) state ppid ...". The text after the last ')' plus a space
    // is split, so rest[0] is the state and rest[1] the parent id, and a ')' inside comm cannot
    // shift the fields.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList rest = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (line.contains(QLatin1String("(tesseract)")) && rest.size() > 1 && rest[1] == self
            && rest[0] != QLatin1String("Z"))
            ++count;
    }
    return count;
}

class TesseractSessionTest : public ::testing::Test {
protected:
    // Every page image and the blank page are written into this folder, so it must exist.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Starts a process with the arguments for the dpi and hands it, with a blank page written into
    // the test folder, to a new TesseractSession; dpi 0 is exercised too.
    std::unique_ptr<TesseractSession> start(int dpi = OcrService::kPdfRenderDpi)
    {
        auto process = runner.startSession(t.exe, TesseractSession::arguments(dpi), t.environment);
        return std::make_unique<TesseractSession>(
            std::move(process), dpi, TesseractSession::writeBlankPage(dir.path()));
    }
    QString page(const QString &name, const QStringList &lines)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(ocr_documents::writeTextPng(path, lines));
        return path;
    }
    // The words one Tesseract run of its own prints for the image.
    QByteArray singleRun(const QString &image, int dpi = OcrService::kPdfRenderDpi)
    {
        // Page segmentation mode 3 with English; --dpi is added only for a positive dpi, so a dpi
        // of 0 omits the option.
        QStringList args {image, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
            QStringLiteral("--psm"), QStringLiteral("3")};
        if (dpi > 0)
            args << QStringLiteral("--dpi") << QString::number(dpi);
        args << TesseractSession::tsvOptions();
        const ProcessResult result = waitForTask(runner.run(t.exe, args, t.environment));
        EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
        return result.standardOutput;
    }
    // Prefixes "cancelled: " when the exception is an OcrCancelled, so a test can tell
    // cancellation apart from other failures; a task that succeeds gives a marker string instead.
    static QString failureOf(QCoro::Task<QByteArray> task)
    {
        try {
            waitForTask(std::move(task));
        } catch (const AppException &e) {
            return (OcrCancelled::is(std::current_exception()) ? QStringLiteral("cancelled: ") : QString())
                + e.message();
        }
        return QStringLiteral("<no failure>");
    }

    QTemporaryDir dir;
    QProcessRunner runner;
    // Members are built in declaration order, so each test resolves the executable afresh after
    // its folder and runner exist.
    Tesseract t = tesseract();
};

TEST_F(TesseractSessionTest, PagesOneAfterAnotherGiveWhatSingleRunsGiveFromOneProcess)
{
    // A blank page sits between two text pages and the first page is repeated last, so any rows
    // carried over from one page to the next would show as a difference.
    const QStringList pages {
        page(QStringLiteral("bill.png"),
            {QStringLiteral("RIVERSIDE MEDICAL CENTER"), QStringLiteral("Amount due $1,234.50")}),
        page(QStringLiteral("blank.png"), {}),
        page(QStringLiteral("lab.png"),
            {QStringLiteral("LAKESIDE LAB"), QStringLiteral("DATE: 05/14/2024"), QStringLiteral("CBC $42.00")}),
        page(QStringLiteral("bill again.png"),
            {QStringLiteral("RIVERSIDE MEDICAL CENTER"), QStringLiteral("Amount due $1,234.50")}),
    };
    // Runs the whole set once with the PDF render dpi and once with 0.
    for (int dpi : {OcrService::kPdfRenderDpi, 0}) {
        SCOPED_TRACE(dpi);
        auto session = start(dpi);
        const qint64 pid = session->processId();
        for (const QString &image : pages) {
            SCOPED_TRACE(image.toStdString());
            const QByteArray rows = waitForTask(session->recognise(image, nullptr, std::chrono::seconds(60)));
            // The same words, boxes and confidences; only the page numbers differ.
            const QList<PageWords> alone = PageWords::fromTesseractTsv(QString::fromUtf8(singleRun(image, dpi)));
            const QList<PageWords> inSession = PageWords::fromTesseractTsv(QString::fromUtf8(rows));
            ASSERT_EQ(alone.size(), 1);
            ASSERT_EQ(inSession.size(), 1) << "the rows of one page: " << rows.toStdString();
            EXPECT_EQ(inSession.first().words, alone.first().words);
            EXPECT_EQ(inSession.first().size, alone.first().size);
            // The session is idle again once each page's rows have come back.
            EXPECT_FALSE(session->isBusy());
        }
        EXPECT_TRUE(session->isRunning());
        EXPECT_EQ(session->processId(), pid) << "one process for every page";
        // Destroying the session ends its process; the pid is checked right after the reset, with
        // no waiting.
        session.reset();
        EXPECT_FALSE(alive(pid)) << "the process ends with its session";
    }
}

TEST_F(TesseractSessionTest, FailuresEndThePageAndTheProcess)
{
    const QString notAnImage = dir.path() + QStringLiteral("/notes.png");
    {
        QFile f(notAnImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are not pixels\n");
    }
    const QString bill = page(QStringLiteral("bill.png"), {QStringLiteral("TOTAL DUE $125.40")});
    struct Case {
        const char *name;
        QString image;
        std::chrono::milliseconds timeout;
        QString failureStart;
    };
    // A text file named .png makes Tesseract exit with an error. A 1 ms limit expires mid-page and
    // is reported in whole seconds, hence 0 s. A path with a line break is refused before anything
    // is sent.
    const QList<Case> cases {
        {"a file Tesseract cannot read", notAnImage, std::chrono::seconds(60),
            QStringLiteral("Tesseract failed with exit code ")},
        {"a page that takes too long", bill, std::chrono::milliseconds(1),
            t.exe + QStringLiteral(" did not finish within 0 s")},
        {"a path with a line break", dir.path() + QStringLiteral("/a\nb.png"), std::chrono::seconds(60),
            QStringLiteral("Cannot hand this file to Tesseract: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = start();
        const qint64 pid = session->processId();
        // The streamed message is evaluated only when the check fails, and it calls recognise
        // again to show the actual text.
        EXPECT_TRUE(failureOf(session->recognise(c.image, nullptr, c.timeout)).startsWith(c.failureStart))
            << failureOf(session->recognise(c.image, nullptr, c.timeout)).toStdString();
        EXPECT_FALSE(session->isBusy());
        // A refused path leaves the process untouched, so the session must still be running and
        // the checks below do not apply.
        if (c.image.contains(QLatin1Char('\n'))) {
            EXPECT_TRUE(session->isRunning()) << "nothing was sent";
            continue;
        }
        QElapsedTimer ending;
        ending.start();
        // Polls for up to two seconds for the process to disappear before asserting.
        while (alive(pid) && ending.elapsed() < 2000)
            QThread::msleep(5);
        EXPECT_FALSE(session->isRunning());
        EXPECT_FALSE(alive(pid));
        // After a failure the session does not restart on its own, and the next page is refused.
        EXPECT_TRUE(failureOf(session->recognise(bill, nullptr, std::chrono::seconds(60)))
                        .startsWith(QStringLiteral("Tesseract is not running")));
    }
}

TEST_F(TesseractSessionTest, StopKillsTheProcessAtOnceAndIdleSessionsEndThemselves)
{
    QStringList lines;
    // Thirty lines make a page long enough that recognition is still running when the stop fires
    // at 150 ms.
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("Office visit 99213 line %1 $%2.00").arg(i).arg(100 + i);
    const QString longPage = page(QStringLiteral("long.png"), lines);
    auto session = start();
    const qint64 pid = session->processId();
    auto stop = std::make_shared<StopSignal>();
    QElapsedTimer sinceStop;
    // The timer can fire only while waitForTask is waiting, which is while the page is being
    // recognised.
    QTimer::singleShot(150, [&] {
        sinceStop.start();
        stop->stop();
    });
    EXPECT_EQ(failureOf(session->recognise(longPage, stop, std::chrono::seconds(60))),
        QStringLiteral("cancelled: Cancelled"));
    EXPECT_LT(sinceStop.elapsed(), 500) << "killed, not waited for";
    EXPECT_FALSE(session->isRunning());
    EXPECT_FALSE(alive(pid));

    // A session left idle ends itself after its limit, and not while it is recognising a page.
    auto idle = start();
    // The 300 ms limit is set before the page is read; the session must survive the page itself
    // and still run right after it.
    idle->setIdleLimit(std::chrono::milliseconds(300));
    waitForTask(idle->recognise(
        page(QStringLiteral("short.png"), {QStringLiteral("PAID")}), nullptr, std::chrono::seconds(60)));
    EXPECT_TRUE(idle->isRunning());
    QElapsedTimer waiting;
    waiting.start();
    // Processing events lets the session's idle timer fire; the loop gives up after five seconds.
    while (idle->isRunning() && waiting.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(idle->isRunning());
    // At least 250 ms must pass, showing the process was not ended straight after the page; the
    // margin below 300 allows for time spent after the page returned.
    EXPECT_GE(waiting.elapsed(), 250);
}

// Rendered PDF pages reach Tesseract through sessions when the runner can keep them, the pages of
// one document side by side.
TEST_F(TesseractSessionTest, OcrServiceKeepsAProcessPerCoreForPagesAndReplacesOnesThatDied)
{
    const QString scan = dir.path() + QStringLiteral("/scan.pdf");
    const ocr_documents::PdfPage first(ocr_documents::billLines(), true);
    const ocr_documents::PdfPage second({QStringLiteral("LAKESIDE LAB"), QStringLiteral("CBC $42.00")}, true);
    ASSERT_TRUE(ocr_documents::writeMixedPdf(scan, {first, second}, 14));
    const QString other = dir.path() + QStringLiteral("/other.pdf");
    ASSERT_TRUE(ocr_documents::writeMixedPdf(other, {second}, 14));

    // The same document read with a Tesseract run per page.
    struct OneRunEach : QProcessRunner {
        std::unique_ptr<QProcess> startSession(QString, QStringList, QMap<QString, QString>) override
        {
            return nullptr;
        }
    };
    const auto prefs = [] { return PrefsService(std::make_shared<MemoryKeyValueStore>()); };
    OcrService oneRunEach(prefs(), TesseractBundler(kAssets), std::make_shared<OneRunEach>());
    // The cache is cleared before each read, so the text is recognised again rather than taken
    // from an earlier result.
    OcrService::clearCache();
    const QString expected = waitForTask(oneRunEach.extractText(scan));
    ASSERT_TRUE(expected.contains(QStringLiteral("--- Page 2 ---"))) << expected.toStdString();

    OcrService::clearCache();
    OcrService ocr(prefs(), TesseractBundler(kAssets));
    DebugLog::Capture log;
    const QString startLine = QStringLiteral("🔍 Tesseract started for rendered pages (process ");
    EXPECT_EQ(waitForTask(ocr.extractText(scan)), expected) << "the pages' texts in page order";
    const QStringList started = log.linesStartingWith(startLine);
    // The second page is rendered and recognised while the first is: on a machine with two
    // cores or more, each has a process of its own.
    const int cores = QThread::idealThreadCount();
    // With one core, one process serves both pages; with more, there are two, one per page.
    ASSERT_EQ(started.size(), std::min(cores, 2)) << started.join(QLatin1Char('\n')).toStdString();
    QList<qint64> pids;
    for (const QString &line : started) {
        // Each start line ends with the process id and a closing parenthesis, which chopped(1)
        // removes before parsing.
        pids << line.section(startLine, 1).chopped(1).toLongLong();
        EXPECT_TRUE(alive(pids.last())) << "kept for the next page";
    }
    EXPECT_TRUE(QDir(OcrService::temporaryFolder()).entryList(QDir::Files).isEmpty()) << "page images removed";

    log.clear();
    EXPECT_TRUE(waitForTask(ocr.extractText(other)).contains(QStringLiteral("CBC $42.00")));
    EXPECT_TRUE(log.linesStartingWith(startLine).isEmpty()) << "the next document's page goes to a waiting process";

    // The kept processes are killed from outside; the next page must then get a newly started
    // process.
    for (qint64 pid : pids)
        ::kill(pid_t(pid), SIGKILL);
    QElapsedTimer dying;
    dying.start();
    // Events are processed while waiting, so the service can observe the deaths; the wait lasts at
    // most two seconds.
    while (std::any_of(pids.cbegin(), pids.cend(), alive) && dying.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    OcrService::clearCache();
    log.clear();
    EXPECT_TRUE(waitForTask(ocr.extractText(other)).contains(QStringLiteral("CBC $42.00")));
    EXPECT_EQ(log.linesStartingWith(startLine).size(), 1) << "a new process for the dead ones";

    // Stopping a document ends the service's idle processes as well as the running one.
    OcrService::clearCache();
    // The stop fires 300 ms into reading the two-page scan. The read must end in OcrCancelled, and
    // any other exception fails the test.
    OcrProgress progress;
    progress.stop = std::make_shared<StopSignal>();
    QTimer::singleShot(300, [&] { progress.stop->stop(); });
    try {
        waitForTask(ocr.extractText(scan, progress));
        ADD_FAILURE() << "not stopped";
    } catch (const OcrCancelled &) {
    }
    QElapsedTimer sinceStop;
    sinceStop.start();
    // Polls /proc for up to 500 ms until no non-zombie Tesseract child of this test remains, which
    // covers the idle processes too.
    while (tesseractChildren() > 0 && sinceStop.elapsed() < 500)
        QThread::msleep(5);
    EXPECT_EQ(tesseractChildren(), 0);
}

} // namespace
