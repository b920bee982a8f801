/*
 * Tests PdfRenderClient, which answers page counts, page sizes, page text and rendered pages by
 * asking a separate worker process. The inputs are real PDFs, hostile files and small shell
 * scripts that play the worker. Each test gets a temporary directory for its files. failureOf runs
 * a task to the end and returns the AppException message, so error text can be compared directly.
 * The tests require that timeouts, crashes, nonsense answers and the memory cap fail only the
 * request in hand, and that the next request still gets an answer. A last test checks that
 * PdfErrorText gives the same viewer text whether an error comes from the engine directly or as
 * the worker's reason.
 */
#include "services/pdf/pdf_render_client.h"

#include "base/app_exception.h"
#include "base/pdf_error_text.h"
#include "services/ocr_documents.h"
#include "services/task_wait.h"
#include "support/hostile_documents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTemporaryDir>

#include <cstring>

using namespace std::chrono_literals;

namespace {

class PdfRenderClientTest : public ::testing::Test {
protected:
    // If the temporary directory could not be created, every path below would point nowhere, so
    // the test stops here.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file(const QString &name, const QByteArray &bytes) const
    {
        // The file is written under the given name inside the temporary directory. A failed write
        // is recorded, but the path is still returned so the test goes on to its own checks.
        const QString path = dir.filePath(name);
        EXPECT_TRUE(hostile_documents::write(path, bytes));
        return path;
    }
    // A stand-in worker that behaves as the script says.
    QString helper(const QString &name, const QByteArray &script) const
    {
        const QString path = dir.filePath(name);
        // The script gets a sh interpreter line and a trailing newline, so its last command ends
        // as a complete line.
        EXPECT_TRUE(hostile_documents::write(path, "#!/bin/sh\n" + script + "\n"));
        // The owner gets read, write and execute permission, because the client has to launch the
        // script as a program.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // Waits for the task and returns the AppException message. If the task succeeds it returns the
    // text "<no failure>", so a missing failure shows up as a readable mismatch. Exceptions of
    // other types are not caught and fail the test.
    template <typename T> static QString failureOf(QCoro::Task<T> task)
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
    // The space in the file name checks that a path containing a space still reaches the worker
    // and opens.
    const QString pdf = dir.filePath(QStringLiteral("two pages.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {{QStringLiteral("FIRST")}, {QStringLiteral("SECOND")}}));
    // The default helper must exist and be executable. Otherwise every request below fails at
    // launch instead of giving a result. The streamed message names the path that was checked.
    ASSERT_TRUE(QFileInfo(PdfRenderClient::defaultHelperPath()).isExecutable())
        << PdfRenderClient::defaultHelperPath().toStdString();

    PdfRenderClient client(pdf);
    EXPECT_EQ(waitForTask(client.pageCount()), 2);
    // Sizes are in points, and 595 × 842 is an A4 page. At 72 dpi one point is one pixel, which
    // the grey render relies on.
    const QSizeF size = waitForTask(client.pageSize(2));
    EXPECT_NEAR(size.width(), 595, 1);
    EXPECT_NEAR(size.height(), 842, 1);

    const QImage grey = waitForTask(client.renderPage(1, 72, PdfRenderClient::Mode::Grey));
    EXPECT_EQ(grey.size(), QSize(595, 842));
    EXPECT_TRUE(grey.isGrayscale());
    EXPECT_EQ(grey.pixel(3, 3), qRgb(255, 255, 255)) << "paper is white, not transparent";
    // Without a mode the page is rendered in colour. At 36 dpi each side is halved: 595 / 2 =
    // 297.5 becomes 297 and 842 / 2 = 421, so fractions are dropped.
    const QImage colour = waitForTask(client.renderPage(2, 36));
    EXPECT_EQ(colour.size(), QSize(297, 421));

    // Pages that do not exist are failures of that request only.
    EXPECT_EQ(
        failureOf(client.renderPagePng(3, 72, PdfRenderClient::Mode::Grey)), QStringLiteral("there is no page 3"));
    // At 18 dpi the width is 595 × 18 / 72 = 148.75, which is truncated to 148. Because this
    // request follows the failed page 3, it also shows the same client still answers.
    EXPECT_EQ(waitForTask(client.renderPage(1, 18)).width(), 148);
}

TEST_F(PdfRenderClientTest, AWorkerStartedAheadOpensTheFileItIsGivenAndFitsPagesInABox)
{
    const QString pdf = dir.filePath(QStringLiteral("two pages.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {{QStringLiteral("FIRST")}, {QStringLiteral("SECOND")}}));
    const QString notPdf = file(QStringLiteral("note.pdf"), "just a note");

    PdfRenderClient client(pdf);
    // A worker started before any file is known is handed to this client, which must then open its
    // own PDF in that worker.
    client.adoptWaitingWorker(PdfRenderClient::startWaitingWorker());
    EXPECT_EQ(waitForTask(client.pageCount()), 2);
    // A portrait A4 page in a square box and in a wide box: proportions kept, white paper.
    const QImage square = waitForTask(client.renderPageFitted(2, QSize(800, 800)));
    EXPECT_EQ(square.size(), QSize(565, 800));
    EXPECT_EQ(square.pixel(2, 2), qRgb(255, 255, 255));
    // In a 900 × 300 box the height decides again: 300 / 842 ≈ 0.356, and 595 × 0.356 ≈ 212.
    EXPECT_EQ(waitForTask(client.renderPageFitted(1, QSize(900, 300))).size(), QSize(212, 300));
    // A fitted render of a missing page fails with the same text as a render at a fixed
    // resolution.
    EXPECT_EQ(failureOf(client.renderPageFitted(3, QSize(100, 100))), QStringLiteral("there is no page 3"));

    // The waiting worker reports a file it cannot open as a worker started for it would.
    PdfRenderClient broken(notPdf);
    broken.adoptWaitingWorker(PdfRenderClient::startWaitingWorker());
    // The reason uses the same "Cannot open PDF: path: reason" form that the file-open failures
    // below expect.
    EXPECT_EQ(failureOf(broken.pageCount()),
        QStringLiteral("Cannot open PDF: ") + notPdf + QStringLiteral(": it is not a PDF or it is damaged"));
}

TEST_F(PdfRenderClientTest, HugePageIsRenderedBelowThePixelCap)
{
    // largePagePdf(7000) makes a square page 7000 points on each side.
    const QString pdf = file(QStringLiteral("huge.pdf"), hostile_documents::largePagePdf(7000));
    PdfRenderClient client(pdf);
    // 7000 pt at 200 dpi would be 19444 × 19444 pixels (378 megapixels).
    const QImage image = waitForTask(client.renderPage(1, 200, PdfRenderClient::Mode::Grey));
    ASSERT_FALSE(image.isNull());
    // The largest square under the cap is 6324 × 6324 = 39,992,976 pixels. The upper bound holds
    // the cap, and the lower bound checks the page is not shrunk further than it needs to be.
    EXPECT_LE(qint64(image.width()) * image.height(), 40'000'000);
    EXPECT_GE(qint64(image.width()) * image.height(), 39'000'000);
    EXPECT_EQ(image.width(), image.height());
}

TEST_F(PdfRenderClientTest, GreyPixelsAreThePngPageWithoutTheEncoding)
{
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {ocr_documents::billLines()}, 11));
    PdfRenderClient client(pdf);
    // The same page at the same resolution is fetched twice: once as a decoded image and once as
    // raw grey bytes.
    const QImage png = waitForTask(client.renderPage(1, 100, PdfRenderClient::Mode::Grey));
    const PdfRenderClient::GreyPixels grey = waitForTask(client.renderPageGrey(1, 100));
    ASSERT_EQ(grey.size, png.size());
    EXPECT_EQ(grey.dpi, 100);
    // The buffer has one byte per pixel with rows packed and no padding, so its length is exactly
    // width × height.
    ASSERT_EQ(grey.pixels.size(), qsizetype(grey.size.width()) * grey.size.height());
    int differing = 0;
    // Each image scanline is compared with the matching buffer row over the first width bytes
    // only, so any padding at the end of a QImage row is ignored. Counting the differing rows
    // shows how much differs, not just whether anything does.
    for (int y = 0; y < png.height(); ++y)
        differing += std::memcmp(png.constScanLine(y), grey.pixels.constData() + qsizetype(y) * grey.size.width(),
                         size_t(grey.size.width()))
            != 0;
    EXPECT_EQ(differing, 0) << "rows that differ from the PNG rendering";
    EXPECT_EQ(failureOf(client.renderPageGrey(2, 100)), QStringLiteral("there is no page 2"));

    // Above the pixel cap the page comes smaller, and says at which resolution.
    PdfRenderClient huge(file(QStringLiteral("huge.pdf"), hostile_documents::largePagePdf(7000)));
    // The returned dpi is the resolution actually used, so a caller can map pixels back to points
    // even after the cap shrank the page.
    const PdfRenderClient::GreyPixels capped = waitForTask(huge.renderPageGrey(1, 200));
    EXPECT_LE(qint64(capped.size.width()) * capped.size.height(), 40'000'000);
    // Capped at about 6324 pixels a side, the resolution is 6324 × 72 / 7000 ≈ 65 dpi, far below
    // the 200 that was asked for.
    EXPECT_NEAR(capped.dpi, capped.size.width() * 72.0 / 7000, 1);
    EXPECT_LT(capped.dpi, 200);
}

// Lines drawn in another order than they are read, and one paragraph apart: by a writer that
// places every glyph on its own, and by one that writes each line as one piece of text.
struct DrawingOrderCase {
    // The name becomes the test instance name and is used in printed failure messages.
    const char *name;
    // When true, the page is drawn with QPdfWriter; when false, the PDF is assembled by hand with
    // one text object per line.
    bool glyphByGlyph;
};

// Prints a case by its name, so gtest output shows which writer failed.
void PrintTo(const DrawingOrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class PageTextOrderTest : public PdfRenderClientTest, public ::testing::WithParamInterface<DrawingOrderCase> { };

TEST_P(PageTextOrderTest, TextComesInReadingOrderWithParagraphsApart)
{
    const QStringList lines = {QStringLiteral("RIVERSIDE MEDICAL CENTER"), QStringLiteral("Statement Date: 03/21/2024"),
        QStringLiteral("99213 Office visit $185.00"), QStringLiteral("Patient Balance Due: $383.70")};
    // Points from the top of a letter page; drawn bottom line first, then the others upwards.
    const QList<int> tops = {92, 108, 124, 192};
    const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
    // QPdfWriter at 72 dpi with zero margins makes drawText coordinates equal to points measured
    // from the top of the letter page.
    if (GetParam().glyphByGlyph) {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter;
        ASSERT_TRUE(painter.begin(&writer));
        painter.setFont(ocr_documents::documentFont(12));
        // The loop runs from the last line up to the first, so the file holds the lines in reverse
        // reading order.
        for (int i = int(lines.size()) - 1; i >= 0; --i)
            painter.drawText(72, tops[i], lines[i]);
        ASSERT_TRUE(painter.end());
    } else {
        QByteArray content;
        // PDF text positions count up from the bottom of the 792-point page. A top of 92 therefore
        // becomes a baseline at 792 − 92 = 700.
        for (int i = int(lines.size()) - 1; i >= 0; --i)
            content
                += "BT /F1 12 Tf 72 " + QByteArray::number(792 - tops[i]) + " Td (" + lines[i].toLatin1() + ") Tj ET\n";
        // The five objects refer to each other as numbers 1 to 5 in list order. The content
        // stream's length is computed from the bytes built above.
        ASSERT_TRUE(hostile_documents::write(pdf,
            hostile_documents::pdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
                ">> >> >>",
                "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            })));
    }
    PdfRenderClient client(pdf);
    // The first three lines are 16 points apart and come back joined by single newlines. The
    // fourth is 68 points below the third, so it comes back after a blank line.
    EXPECT_EQ(
        waitForTask(client.pageText(1)), lines.mid(0, 3).join(QLatin1Char('\n')) + QStringLiteral("\n\n") + lines[3]);
}

// The name generator gives each instance the name of its case, so the two runs end in GlyphByGlyph
// and LineByLine.
INSTANTIATE_TEST_SUITE_P(Writers, PageTextOrderTest,
    ::testing::Values(DrawingOrderCase {"GlyphByGlyph", true}, DrawingOrderCase {"LineByLine", false}),
    [](const ::testing::TestParamInfo<DrawingOrderCase> &info) { return std::string(info.param.name); });

TEST_F(PdfRenderClientTest, LoopingPageTreeIsAbandonedAtTheOpenLimit)
{
    const QString pdf = file(QStringLiteral("loop.pdf"), hostile_documents::loopingPageTreePdf());
    PdfRenderClient::Limits limits;
    limits.openTimeout = 3s;
    // Only the open limit is changed from the default Limits; the other limits keep their
    // defaults.
    PdfRenderClient client(pdf, limits);
    QElapsedTimer timer;
    timer.start();
    const QString message = failureOf(client.pageCount());
    // Fifteen seconds leaves room for starting and stopping the worker around the 3 s limit, but
    // still fails a client that waits for the file without end.
    EXPECT_LT(timer.elapsed(), 15'000);
    EXPECT_EQ(
        message, QStringLiteral("Cannot open PDF: ") + pdf + QStringLiteral(": opening the file took longer than 3 s"));
}

TEST_F(PdfRenderClientTest, UnreadableFilesAreRefusedWithTheReason)
{
    // An empty file, a PNG image and a cut-off PDF all get the same reason text.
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
    // Neither x.pdf nor the helper path exists. The third constructor argument replaces the
    // default helper, and the failure must name the missing reader.
    PdfRenderClient missingHelper(dir.filePath(QStringLiteral("x.pdf")), {}, dir.filePath(QStringLiteral("nope")));
    EXPECT_TRUE(failureOf(missingHelper.pageCount()).contains(QStringLiteral("the PDF reader is missing")));
}

TEST_F(PdfRenderClientTest, WorkerThatHangsOrDiesOnAPageFailsThatPageAndIsReplaced)
{
    // The scripts below never read the file, so only its path matters to them.
    const QString pdf = file(QStringLiteral("any.pdf"), hostile_documents::largePagePdf(612));
    PdfRenderClient::Limits limits;
    limits.pageTimeout = 1s;
    limits.openTimeout = 2s;

    // Answers the open, then never answers a page: killed at the page limit, started anew for
    // the next request.
    const QString counter = dir.filePath(QStringLiteral("starts"));
    // Each launch appends one line to the counter file before answering, so the file records how
    // many workers were started.
    PdfRenderClient hanging(pdf, limits,
        helper(QStringLiteral("hanging"),
            "echo started >> '" + counter.toUtf8() + "'\necho 'pages 3'\nread line\nexec sleep 60"));
    EXPECT_EQ(waitForTask(hanging.pageCount()), 3);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failureOf(hanging.renderPagePng(1, 200, PdfRenderClient::Mode::Grey)),
        QStringLiteral("rendering page 1 took longer than 1 s"));
    // Under 5 s for a 1 s limit shows the request is cut off at the limit, not after the script's
    // 60 s sleep.
    EXPECT_LT(timer.elapsed(), 5'000);
    EXPECT_EQ(failureOf(hanging.renderPagePng(2, 200, PdfRenderClient::Mode::Grey)),
        QStringLiteral("rendering page 2 took longer than 1 s"));
    QFile starts(counter);
    ASSERT_TRUE(starts.open(QIODevice::ReadOnly));
    // Two lines: one worker answered the page count and hung on page 1, and a fresh one was
    // launched for page 2.
    EXPECT_EQ(starts.readAll().count('\n'), 2);

    // Crashes on the first request (as when the memory cap is hit).
    PdfRenderClient crashing(
        pdf, limits, helper(QStringLiteral("crashing"), "echo 'pages 1'\nread line\nkill -SEGV $$"));
    // After reading one request the shell sends SIGSEGV to itself. The message only has to begin
    // with the page, so text may follow it.
    EXPECT_TRUE(failureOf(crashing.renderPagePng(1, 200, PdfRenderClient::Mode::Grey))
                    .startsWith(QStringLiteral("the PDF reader stopped while rendering page 1")));

    // Never says a word: the open limit.
    PdfRenderClient mute(pdf, limits, helper(QStringLiteral("mute"), "exec sleep 60"));
    // The script prints nothing, so the open limit of 2 s is what ends the wait.
    EXPECT_EQ(failureOf(mute.pageCount()),
        QStringLiteral("Cannot open PDF: ") + pdf + QStringLiteral(": opening the file took longer than 2 s"));

    // Garbage instead of the protocol.
    PdfRenderClient babbling(pdf, limits, helper(QStringLiteral("babbling"), "echo 'hello there'\nexec sleep 60"));
    // An unexpected first line is reported as an open failure, without waiting for the open limit
    // to pass.
    EXPECT_EQ(failureOf(babbling.pageCount()),
        QStringLiteral("Cannot open PDF: ") + pdf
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
    // Any failure will do here. Returning a message at all shows the worker's death did not take
    // the test process down with it.
    const QString message = failureOf(client.renderPagePng(1, 200, PdfRenderClient::Mode::Colour));
    EXPECT_NE(message, QStringLiteral("<no failure>"));
}

TEST(PdfErrorText, EveryReasonTheWorkerGivesReadsInTheViewersWords)
{
    // The viewers show the in-process engine's error and, through the worker, the worker's
    // reason: both must come out the same, and no two reasons may be confused.
    QSet<QString> reasons;
    // Every listed engine error, Unknown included, is sent through both the direct route and the
    // worker-reason route.
    for (const QPdfDocument::Error error : {QPdfDocument::Error::DataNotYetAvailable, QPdfDocument::Error::FileNotFound,
             QPdfDocument::Error::InvalidFileFormat, QPdfDocument::Error::IncorrectPassword,
             QPdfDocument::Error::UnsupportedSecurityScheme, QPdfDocument::Error::Unknown}) {
        const QString reason = PdfErrorText::reason(error);
        SCOPED_TRACE(reason.toStdString());
        // The viewer text built from the worker's reason must equal the text built from the error
        // itself.
        EXPECT_EQ(PdfErrorText::viewerTextOfReason(reason), PdfErrorText::viewerText(error));
        // Each reason must be new to the set, so no two errors can reach the viewer as the same
        // text.
        EXPECT_FALSE(reasons.contains(reason));
        reasons.insert(reason);
    }
    EXPECT_EQ(PdfErrorText::reason(QPdfDocument::Error::InvalidFileFormat),
        QStringLiteral("it is not a PDF or it is damaged"));
    EXPECT_EQ(PdfErrorText::viewerText(QPdfDocument::Error::IncorrectPassword),
        QStringLiteral("the document is password protected"));
    // A reason of the worker's own (a crash, a time-out) passes as it is.
    EXPECT_EQ(PdfErrorText::viewerTextOfReason(QStringLiteral("the PDF reader stopped")),
        QStringLiteral("the PDF reader stopped"));
}

} // namespace
