/*
 * Tests PdfRenderClient, which counts, measures and renders PDF pages by asking a separate worker
 * process. The inputs are real PDFs, hostile files and shell scripts that act as the worker. The
 * fixture writes files into a temporary directory. failureOf turns a task's AppException into its
 * message, so error text is compared directly. The tests require that a hung, crashed, silent or
 * incoherent worker, or one over its memory cap, fails only the request in hand, and that a
 * following request gets a new worker.
 */
#include "services/pdf_render_client.h"

#include "base/app_exception.h"
#include "ocr_documents.h"
#include "support/hostile_documents.h"
#include "task_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

class PdfRenderClientTest : public ::testing::Test {
protected:
    // Without the temporary directory every path below would be invalid, so the test aborts here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file(const QString &name, const QByteArray &bytes) const
    {
        // Returns the path even if the write failed; the failed write is already recorded as a
        // test failure.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(hostile_documents::write(path, bytes));
        return path;
    }
    // A stand-in worker that behaves as the script says.
    QString helper(const QString &name, const QByteArray &script) const
    {
        const QString path = dir.filePath(name);
        // A sh interpreter line goes first, and a final newline closes the last command.
        EXPECT_TRUE(hostile_documents::write(path, "#!/bin/sh\n" + script + "\n"));
        // Owner-only read, write and execute, so the client can launch the script as a program.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // Runs the task to completion. It returns the AppException message, or "<no failure>" when the
    // task succeeds. Other exception types pass through and fail the test.
    template <typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        try {
            waitForTask(std::move(task));
        } catch (const AppException &e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    QTemporaryDir dir;
};

TEST_F(PdfRenderClientTest, CountsMeasuresAndRendersPagesInTheWorker)
{
    const QString pdf = dir.filePath(QStringLiteral("two pages.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {{QStringLiteral("FIRST")}, {QStringLiteral("SECOND")}}));
    // Every request below needs the default helper to be executable, so this is checked first and
    // its path is printed on failure.
    ASSERT_TRUE(QFileInfo(PdfRenderClient::defaultHelperPath()).isExecutable()) << PdfRenderClient::defaultHelperPath().toStdString();

    PdfRenderClient client(pdf);
    EXPECT_EQ(waitForTask(client.pageCount()), 2);
    // A4 in points is 595 × 842, and at 72 dpi a point equals a pixel.
    const QSizeF size = waitForTask(client.pageSize(2));
    EXPECT_NEAR(size.width(), 595, 1);
    EXPECT_NEAR(size.height(), 842, 1);

    const QImage grey = waitForTask(client.renderPage(1, 72, PdfRenderClient::Mode::Grey));
    EXPECT_EQ(grey.size(), QSize(595, 842));
    EXPECT_TRUE(grey.isGrayscale());
    EXPECT_EQ(grey.pixel(3, 3), qRgb(255, 255, 255)) << "paper is white, not transparent";
    // The default mode is colour. At 36 dpi the sides are halved: 297.5 truncates to 297, and 421
    // is exact.
    const QImage colour = waitForTask(client.renderPage(2, 36));
    EXPECT_EQ(colour.size(), QSize(297, 421));

    // Pages that do not exist are failures of that request only.
    EXPECT_EQ(failureOf(client.renderPagePng(3, 72, PdfRenderClient::Mode::Grey)), QStringLiteral("there is no page 3"));
    // At 18 dpi the width is 595 × 18 / 72 = 148.75, which truncates to 148. It comes after the
    // failed page 3, so the client still works.
    EXPECT_EQ(waitForTask(client.renderPage(1, 18)).width(), 148);
}

TEST_F(PdfRenderClientTest, AWorkerStartedAheadOpensTheFileItIsGivenAndFitsPagesInABox)
{
    const QString pdf = dir.filePath(QStringLiteral("two pages.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {{QStringLiteral("FIRST")}, {QStringLiteral("SECOND")}}));
    const QString notPdf = file(QStringLiteral("note.pdf"), "just a note");

    PdfRenderClient client(pdf);
    // The worker is started before any file is known, then adopted, and it must open this client's
    // file.
    client.adoptWaitingWorker(PdfRenderClient::startWaitingWorker());
    EXPECT_EQ(waitForTask(client.pageCount()), 2);
    // A portrait A4 page in a square box and in a wide box: proportions kept, white paper.
    const QImage square = waitForTask(client.renderPageFitted(2, QSize(800, 800)));
    // For the square box the height rules: 800 / 842 ≈ 0.950, so the width is 595 × 0.950 ≈ 565.
    EXPECT_EQ(square.size(), QSize(565, 800));
    EXPECT_EQ(square.pixel(2, 2), qRgb(255, 255, 255));
    // For the 900 × 300 box the height rules again: 300 / 842 × 595 ≈ 212.
    EXPECT_EQ(waitForTask(client.renderPageFitted(1, QSize(900, 300))).size(), QSize(212, 300));
    EXPECT_EQ(failureOf(client.renderPageFitted(3, QSize(100, 100))), QStringLiteral("there is no page 3"));

    // The waiting worker reports a file it cannot open as a worker started for it would.
    PdfRenderClient broken(notPdf);
    broken.adoptWaitingWorker(PdfRenderClient::startWaitingWorker());
    // The failure reads exactly as one from a worker started for this file would.
    EXPECT_EQ(failureOf(broken.pageCount()),
              QStringLiteral("Cannot open PDF: ") + notPdf + QStringLiteral(": it is not a PDF or it is damaged"));
}

TEST_F(PdfRenderClientTest, HugePageIsRenderedBelowThePixelCap)
{
    // The page is 7000 points on each side.
    const QString pdf = file(QStringLiteral("huge.pdf"), hostile_documents::largePagePdf(7000));
    PdfRenderClient client(pdf);
    // 7000 pt at 200 dpi would be 19444 × 19444 pixels (378 megapixels).
    const QImage image = waitForTask(client.renderPage(1, 200, PdfRenderClient::Mode::Grey));
    ASSERT_FALSE(image.isNull());
    // The capped square is at most 6324 × 6324 ≈ 39.99 million pixels. The lower bound checks the
    // page is not shrunk further than the cap needs.
    EXPECT_LE(qint64(image.width()) * image.height(), 40'000'000);
    EXPECT_GE(qint64(image.width()) * image.height(), 39'000'000);
    EXPECT_EQ(image.width(), image.height());
}

TEST_F(PdfRenderClientTest, LoopingPageTreeIsAbandonedAtTheOpenLimit)
{
    const QString pdf = file(QStringLiteral("loop.pdf"), hostile_documents::loopingPageTreePdf());
    PdfRenderClient::Limits limits;
    limits.openTimeout = 3s;
    PdfRenderClient client(pdf, limits);
    QElapsedTimer timer;
    timer.start();
    // The open limit is 3 s, and everything else in Limits keeps its default.
    const QString message = failureOf(client.pageCount());
    // Fifteen seconds allows for starting and killing the worker around the 3 s limit.
    EXPECT_LT(timer.elapsed(), 15'000);
    EXPECT_EQ(message, QStringLiteral("Cannot open PDF: ") + pdf + QStringLiteral(": opening the file took longer than 3 s"));
}

TEST_F(PdfRenderClientTest, UnreadableFilesAreRefusedWithTheReason)
{
    // All three kinds of unreadable file share one reason text.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"empty.pdf", QByteArray(), "it is not a PDF or it is damaged"},
        {"picture.pdf", hostile_documents::pngBytes(), "it is not a PDF or it is damaged"},
        {"cut.pdf", hostile_documents::truncatedPdf(), "it is not a PDF or it is damaged"},
    };
    for (const auto &c : cases) {
        const QString path = file(QString::fromUtf8(c.name), c.bytes);
        PdfRenderClient client(path);
        EXPECT_EQ(failureOf(client.pageCount()),
                  QStringLiteral("Cannot open PDF: ") + path + QStringLiteral(": ") + QString::fromUtf8(c.reason))
            << c.name;
    }
    // The helper path "nope" does not exist, and x.pdf was never written; the message must name
    // the missing reader.
    PdfRenderClient missingHelper(dir.filePath(QStringLiteral("x.pdf")), {}, dir.filePath(QStringLiteral("nope")));
    EXPECT_TRUE(failureOf(missingHelper.pageCount()).contains(QStringLiteral("the PDF reader is missing")));
}

TEST_F(PdfRenderClientTest, WorkerThatHangsOrDiesOnAPageFailsThatPageAndIsReplaced)
{
    const QString pdf = file(QStringLiteral("any.pdf"), hostile_documents::largePagePdf(612));
    PdfRenderClient::Limits limits;
    limits.pageTimeout = 1s;
    limits.openTimeout = 2s;

    // Answers the open, then never answers a page: killed at the page limit, started anew for
    // the next request.
    const QString counter = dir.filePath(QStringLiteral("starts"));
    // Every launch adds a line to the counter file, so its line count is the number of workers
    // started.
    PdfRenderClient hanging(pdf, limits,
                            helper(QStringLiteral("hanging"),
                                   "echo started >> '" + counter.toUtf8() + "'\necho 'pages 3'\nread line\nexec sleep 60"));
    EXPECT_EQ(waitForTask(hanging.pageCount()), 3);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failureOf(hanging.renderPagePng(1, 200, PdfRenderClient::Mode::Grey)),
              QStringLiteral("rendering page 1 took longer than 1 s"));
    // Well under 5 s shows the page limit cut the 60 s sleep short.
    EXPECT_LT(timer.elapsed(), 5'000);
    EXPECT_EQ(failureOf(hanging.renderPagePng(2, 200, PdfRenderClient::Mode::Grey)),
              QStringLiteral("rendering page 2 took longer than 1 s"));
    QFile starts(counter);
    ASSERT_TRUE(starts.open(QIODevice::ReadOnly));
    // Two launches: the first hung on page 1 and was killed, and the second was started for page
    // 2.
    EXPECT_EQ(starts.readAll().count('\n'), 2);

    // Crashes on the first request (as when the memory cap is hit).
    PdfRenderClient crashing(pdf, limits, helper(QStringLiteral("crashing"), "echo 'pages 1'\nread line\nkill -SEGV $$"));
    // The script reads one request and then kills itself with SIGSEGV; only the start of the
    // message is fixed.
    EXPECT_TRUE(failureOf(crashing.renderPagePng(1, 200, PdfRenderClient::Mode::Grey))
                    .startsWith(QStringLiteral("the PDF reader stopped while rendering page 1")));

    // Never says a word: the open limit.
    PdfRenderClient mute(pdf, limits, helper(QStringLiteral("mute"), "exec sleep 60"));
    // A worker that never writes anything is stopped at the 2 s open limit.
    EXPECT_EQ(failureOf(mute.pageCount()),
              QStringLiteral("Cannot open PDF: ") + pdf + QStringLiteral(": opening the file took longer than 2 s"));

    // Garbage instead of the protocol.
    PdfRenderClient babbling(pdf, limits, helper(QStringLiteral("babbling"), "echo 'hello there'\nexec sleep 60"));
    // A first line outside the protocol fails the open with its own reason.
    EXPECT_EQ(failureOf(babbling.pageCount()), QStringLiteral("Cannot open PDF: ") + pdf
                                                   + QStringLiteral(": the PDF reader gave an answer that makes no sense"));
}

TEST_F(PdfRenderClientTest, WorkerOverItsMemoryCapFailsWithoutHarmingTheCaller)
{
#ifdef TALLYWICK_SANITIZE
    GTEST_SKIP() << "the sanitizer build runs the worker without a memory cap";
#endif
    const QString pdf = file(QStringLiteral("huge.pdf"), hostile_documents::largePagePdf(7000));
    PdfRenderClient::Limits limits;
    limits.memoryMb = 160; // below what one capped page needs
    PdfRenderClient client(pdf, limits);
    // A colour render at 200 dpi under a 160 MB cap. Any failure passes, and getting a message
    // back proves the caller survived.
    const QString message = failureOf(client.renderPagePng(1, 200, PdfRenderClient::Mode::Colour));
    EXPECT_NE(message, QStringLiteral("<no failure>"));
}

} // namespace
