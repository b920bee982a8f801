// The image viewer: pictures and PDFs page by page, the error texts that stay, the header and
// footer details, hostile documents and a renderer that hangs.
#include "ui/eventually.h"
#include "ui/preview_fixtures.h"
#include "ui/ui_fixture.h"

#include "base/display_format.h"
#include "services/pdf/abandonable_job_runner.h"
#include "services/pdf/preview_image_preparer.h"
#include "services/pdf/qt_pdf_page_renderer.h"
#include "ui/controls/eliding_label.h"
#include "ui/viewer/image_viewer_dialog.h"
#include "ui/viewer/zoom_pan_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace PreviewFixtures;

namespace {

// Builds a FileItem whose service date (Mar 1) differs from its upload date (Mar 7), so tests can
// tell which date the header shows. The id is fixed to "7", the name is the file name of the path,
// and parsed fields stay absent unless passed in.
FileItem item(const QString &path, const QString &type, std::optional<ParsedFields> parsed = std::nullopt)
{
    FileItem::Fields f;
    f.id = QStringLiteral("7");
    f.name = QFileInfo(path).fileName();
    f.type = type;
    f.path = path;
    f.serviceDate = QDate(2024, 3, 1);
    f.uploadDate = QDateTime(QDate(2024, 3, 7), QTime(9, 30));
    f.parsed = std::move(parsed);
    return FileItem(f);
}

// Sets only provider and amount; passing nullopt for both still yields a ParsedFields object,
// which the viewer treats differently from an item with no parsed fields at all.
ParsedFields fields(std::optional<QString> provider, std::optional<qint64> cents)
{
    ParsedFields::Fields f;
    f.provider = std::move(provider);
    f.amountCents = cents;
    return ParsedFields(f);
}

/// Fails pages at the given indexes and counts every call.
class FlakyRenderer : public QtPdfPageRenderer {
public:
    explicit FlakyRenderer(std::set<int> failing) : m_failing(std::move(failing)) { }
    // Counts the call before checking the index, so failing calls are counted too. A failing index
    // returns a Page with no image and only the error text, which the viewer shows after "Failed
    // to load PDF page: ". Every other index goes on to the Qt renderer.
    Page renderPage(const QString &path, int index, QSize size) override
    {
        ++renders;
        if (m_failing.count(index))
            return Page {{}, QStringLiteral("broken content stream")};
        return QtPdfPageRenderer::renderPage(path, index, size);
    }
    // Atomic so that increments made wherever the viewer runs its renders cannot race with reads
    // from the test.
    std::atomic<int> renders {0};

private:
    std::set<int> m_failing;
};

// Holds every renderPage call until release() is called, imitating a renderer that hangs; once
// released, the waiting call and any later ones go straight to the Qt renderer.
class BlockingRenderer : public QtPdfPageRenderer {
public:
    Page renderPage(const QString &path, int index, QSize size) override
    {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wakeups and lets calls made after release() pass
        // without waiting at all.
        m_cv.wait(lock, [this] { return m_released; });
        return QtPdfPageRenderer::renderPage(path, index, size);
    }
    // Sets the flag under the mutex before notifying, so a waiter cannot check the flag, miss the
    // notification and then sleep forever.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

// Shows the dialog and waits up to 20 s for it to leave "loading". For a PDF with no error it
// waits again, because the page image can arrive after the state changes. An ASSERT in a void
// helper only returns from the helper, so the calling test carries on after a failed wait.
void openAndSettle(ImageViewerDialog &viewer)
{
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.contentState() != QStringLiteral("loading"); }, 20000));
    if (viewer.isPdf() && !viewer.errorMessage()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.decodedImage().isNull() || viewer.errorMessage(); }, 20000));
    }
}

// Each test gets a fresh temporary directory for the files it writes, and the directory is removed
// with the fixture.
class ImageViewerDialogTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ImageViewerDialogTest, APictureIsShownWholeWithItsDetails)
{
    const QString path = writeImage(file(QStringLiteral("photo.jpg")), 2600, 1400, "JPEG");
    ImageViewerDialog viewer(item(path, QStringLiteral("image"), fields(QStringLiteral("City Clinic"), 12345)), path);
    openAndSettle(viewer);
    EXPECT_EQ(viewer.contentState(), QStringLiteral("image"));
    EXPECT_FALSE(viewer.isPdf());
    EXPECT_EQ(viewer.decodedImage().size(), QSize(2600, 1400)); // no 1920 reduction here
    // A picture has no pages, so the page control stays hidden.
    EXPECT_FALSE(viewer.pageControl()->isVisible());
    EXPECT_EQ(
        viewer.findChild<ElidingLabel *>(QStringLiteral("providerLabel"))->fullText(), QStringLiteral("City Clinic"));
    // The 12345 cents given to fields() is written as $123.45.
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("amountLabel"))->text(), QStringLiteral("$123.45"));
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("typeChipText"))->text(), QStringLiteral("IMAGE"));
    // The day of the visit, not the day of the upload (Mar 7), as every date is written.
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("dateChipText"))->text(),
        QStringLiteral("Service date ") + DisplayFormat::date(QDate(2024, 3, 1)));
    EXPECT_EQ(viewer.findChild<ElidingLabel *>(QStringLiteral("storedPath"))->fullText(), path);
    // The title is the file name taken from the path by item().
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("photo.jpg"));
}

TEST_F(ImageViewerDialogTest, ProviderLineAndAmountPillFollowTheParsedFields)
{
    const QString path = writeImage(file(QStringLiteral("p.png")), 300, 200);
    {
        // Without parsed fields, neither the provider line nor the amount pill is created, so
        // findChild returns null rather than finding a hidden widget.
        ImageViewerDialog viewer(item(path, QStringLiteral("image")), path);
        EXPECT_EQ(viewer.findChild<QWidget *>(QStringLiteral("providerLabel")), nullptr);
        EXPECT_EQ(viewer.findChild<QWidget *>(QStringLiteral("amountPill")), nullptr);
    }
    {
        ImageViewerDialog viewer(item(path, QStringLiteral("image"), fields(std::nullopt, std::nullopt)), path);
        // With parsed fields present but empty, the provider line appears with N/A, while the
        // amount pill is still left out.
        EXPECT_EQ(viewer.findChild<ElidingLabel *>(QStringLiteral("providerLabel"))->fullText(), QStringLiteral("N/A"));
        EXPECT_EQ(viewer.findChild<QWidget *>(QStringLiteral("amountPill")), nullptr);
    }
}

TEST_F(ImageViewerDialogTest, PdfPagesAreRenderedInto1200By1600AndPagedWithTheChevrons)
{
    // Capital extension and an item typed "image": still a PDF. Page 2 is landscape.
    const QString path = writePdf(file(QStringLiteral("STATEMENT.PDF")), {false, true, false});
    ImageViewerDialog viewer(item(path, QStringLiteral("image")), path);
    openAndSettle(viewer);
    EXPECT_TRUE(viewer.isPdf());
    EXPECT_EQ(viewer.totalPages(), 3);
    // kPdfPageSize is the fixed box every page is drawn into; the landscape check below expects it
    // to be 1200 x 1600.
    EXPECT_EQ(viewer.decodedImage().size(), ImageViewerDialog::kPdfPageSize);
    EXPECT_TRUE(viewer.pageControl()->isVisible());
    EXPECT_EQ(viewer.pageCounter()->text(), QStringLiteral("1 / 3"));
    EXPECT_EQ(viewer.pageCounter()->accessibleName(), QStringLiteral("Page 1 of 3"));
    // On the first page only the previous chevron is disabled.
    EXPECT_FALSE(viewer.previousPageButton()->isEnabled());
    EXPECT_EQ(viewer.previousPageButton()->toolTip(), QStringLiteral("Previous page"));
    EXPECT_EQ(viewer.nextPageButton()->toolTip(), QStringLiteral("Next page"));

    QTest::mouseClick(viewer.nextPageButton(), Qt::LeftButton);
    // Page changes land asynchronously, so the index is awaited before the new image is read.
    EXPECT_EVENTUALLY_EQ(viewer.currentPage(), 1);
    const QImage landscape = viewer.decodedImage();
    EXPECT_EQ(landscape.size(), QSize(1200, 1600));
    // The page keeps its proportions: 1200 x 927 in the middle, transparent above and below.
    EXPECT_EQ(qAlpha(landscape.pixel(600, 10)), 0);
    EXPECT_EQ(qAlpha(landscape.pixel(600, 1590)), 0);
    EXPECT_EQ(QColor(landscape.pixel(600, 800)), QColor(Qt::white));

    // The right arrow key pages forward just as the next chevron does.
    QTest::keyClick(&viewer, Qt::Key_Right);
    EXPECT_EVENTUALLY_EQ(viewer.currentPage(), 2);
    EXPECT_EQ(viewer.pageCounter()->text(), QStringLiteral("3 / 3"));
    EXPECT_FALSE(viewer.nextPageButton()->isEnabled());
    EXPECT_TRUE(viewer.previousPageButton()->isEnabled());
    viewer._loadPdfPage(3); // outside the range: nothing changes
    // The wait gives any load queued by mistake time to show up before the index is checked.
    QTest::qWait(100);
    EXPECT_EQ(viewer.currentPage(), 2);
    EXPECT_FALSE(viewer.errorMessage());
}

TEST_F(ImageViewerDialogTest, AOnePagePdfHasNoPageControl)
{
    const QString path = writePdf(file(QStringLiteral("one.pdf")), {false});
    ImageViewerDialog viewer(item(path, QStringLiteral("pdf")), path);
    openAndSettle(viewer);
    EXPECT_EQ(viewer.totalPages(), 1);
    EXPECT_EQ(viewer.contentState(), QStringLiteral("image"));
    EXPECT_FALSE(viewer.pageControl()->isVisible());
}

TEST_F(ImageViewerDialogTest, APageFailureStaysWhileTheCounterMoves)
{
    const QString path = writePdf(file(QStringLiteral("three.pdf")), {false, false, false});
    // Only index 1, the second page, fails, so the first page renders and the opening settles as
    // an image.
    auto renderer = std::make_shared<FlakyRenderer>(std::set<int> {1});
    ImageViewerDialog viewer(item(path, QStringLiteral("pdf")), path);
    viewer.setPdfRenderer(renderer);
    openAndSettle(viewer);
    EXPECT_EQ(viewer.contentState(), QStringLiteral("image"));
    viewer.nextPageButton()->click();
    EXPECT_EVENTUALLY(viewer.errorMessage().has_value());
    EXPECT_EQ(*viewer.errorMessage(), QStringLiteral("Failed to load PDF page: broken content stream"));
    EXPECT_EQ(viewer.contentState(), QStringLiteral("error"));
    // The failed page does not become current: the index stays at 0 even though the counter's
    // request moved on.
    EXPECT_EQ(viewer.currentPage(), 0);
    // Page 3 renders, the counter moves, the error stays; so it does back on page 1.
    viewer._loadPdfPage(2);
    EXPECT_EVENTUALLY_EQ(viewer.currentPage(), 2);
    EXPECT_EQ(viewer.pageCounter()->text(), QStringLiteral("3 / 3"));
    EXPECT_EQ(viewer.contentState(), QStringLiteral("error"));
    viewer._loadPdfPage(0);
    EXPECT_EVENTUALLY_EQ(viewer.currentPage(), 0);
    EXPECT_EQ(viewer.contentState(), QStringLiteral("error"));
    // The visible error label carries the same text that errorMessage() reports.
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("errorMessage"))->text(),
        QStringLiteral("Failed to load PDF page: broken content stream"));
}

TEST_F(ImageViewerDialogTest, FilesThatCannotBeShownGiveTheirErrorTexts)
{
    const QString missing = file(QStringLiteral("gone.png"));
    // A file full of repeated letters under an image extension exists but decodes to nothing,
    // unlike the missing file above.
    const QString garbage = writeBytes(file(QStringLiteral("garbage.jpg")), QByteArray(4000, 'z'));
    const QString notPdf = writeBytes(file(QStringLiteral("fake.pdf")), QByteArray("hello, not a pdf"));
    const QString locked = writeEncryptedPdf(file(QStringLiteral("locked.pdf")));
    const struct {
        QString path;
        QString type;
        QString error;
    } cases[] = {
        {missing, QStringLiteral("image"), QStringLiteral("File not found: ") + missing},
        {garbage, QStringLiteral("image"), QStringLiteral("Failed to decode image")},
        {notPdf, QStringLiteral("pdf"), QStringLiteral("Failed to load PDF: invalid file format")},
        {locked, QStringLiteral("pdf"), QStringLiteral("Failed to load PDF: the document is password protected")},
    };
    // Each case gets its own dialog, and SCOPED_TRACE adds the path to the message of any failing
    // assertion.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ImageViewerDialog viewer(item(c.path, c.type), c.path);
        openAndSettle(viewer);
        ASSERT_TRUE(viewer.errorMessage().has_value());
        EXPECT_EQ(*viewer.errorMessage(), c.error);
        EXPECT_EQ(viewer.contentState(), QStringLiteral("error"));
        // Ending on an error must also clear the loading flag.
        EXPECT_FALSE(viewer.isLoading());
    }
}

TEST_F(ImageViewerDialogTest, HostileDocumentsEndBoundedOrAsErrors)
{
    const struct {
        QString path;
        QString type;
    } cases[] = {
        {writeHugePng(file(QStringLiteral("huge.png")), 20000, 20000), QStringLiteral("image")},
        {writeTruncatedJpeg(file(QStringLiteral("cut.jpg"))), QStringLiteral("image")},
        {writeZeroSizePdf(file(QStringLiteral("zero.pdf"))), QStringLiteral("pdf")},
        {writePdfPages(file(QStringLiteral("long.pdf")), 500), QStringLiteral("pdf")},
    };
    // Each hostile file must either end on an error or give an image no larger than kViewerCap on
    // its longer side; the test accepts either outcome.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ImageViewerDialog viewer(item(c.path, c.type), c.path);
        openAndSettle(viewer);
        if (!viewer.errorMessage()) {
            const QSize size = viewer.decodedImage().size();
            EXPECT_LE(std::max(size.width(), size.height()), PreviewImagePreparer::kViewerCap);
        }
    }
    // long.pdf is opened again after the loop to check that all 500 pages are counted, so bounding
    // the rendered image does not cut the page count.
    const QString longPdf = file(QStringLiteral("long.pdf"));
    ImageViewerDialog viewer(item(longPdf, QStringLiteral("pdf")), longPdf);
    openAndSettle(viewer);
    EXPECT_EQ(viewer.pageCounter()->text(), QStringLiteral("1 / 500"));
}

TEST_F(ImageViewerDialogTest, ARenderThatHangsEndsInAnErrorAndIsAbandoned)
{
    const QString path = writePdf(file(QStringLiteral("stuck.pdf")), {false, false});
    auto renderer = std::make_shared<BlockingRenderer>();
    {
        ImageViewerDialog viewer(item(path, QStringLiteral("pdf")), path);
        viewer.setPdfRenderer(renderer);
        // With a 250 ms limit the first page gives up quickly, and the message writes the limit as
        // 0.25 seconds.
        viewer.setJobTimeLimit(std::chrono::milliseconds(250));
        viewer.show();
        ASSERT_EVENTUALLY(viewer.errorMessage().has_value());
        EXPECT_EQ(*viewer.errorMessage(),
            QStringLiteral("Failed to load PDF page: no answer from the renderer within 0.25 seconds"));
        // The page count is known even though no page has rendered.
        EXPECT_EQ(viewer.pageCounter()->text(), QStringLiteral("1 / 2"));
        // The hung render keeps running in the background and is counted as one abandoned job.
        EXPECT_EQ(AbandonableJobRunner::abandonedRunning(), 1);
    }
    // The test's shared_ptr keeps the renderer alive after the dialog is destroyed, so release()
    // still reaches the waiting call, which then finishes and brings the abandoned count back to
    // zero.
    renderer->release();
    EXPECT_EVENTUALLY_EQ(AbandonableJobRunner::abandonedRunning(), 0);
}

TEST_F(ImageViewerDialogTest, OnlyTheNewestPageRequestIsShown)
{
    const QString path = writePdf(file(QStringLiteral("three.pdf")), {false, false, false});
    ImageViewerDialog viewer(item(path, QStringLiteral("pdf")), path);
    openAndSettle(viewer);
    // Two loads are requested back to back, for index 2 and then index 1; only the newer one may
    // decide the page shown.
    viewer._loadPdfPage(2);
    viewer._loadPdfPage(1);
    EXPECT_EVENTUALLY_EQ(viewer.currentPage(), 1);
    // The extra wait gives the older request for index 2 time to finish, and the check proves its
    // result was dropped.
    QTest::qWait(300);
    EXPECT_EQ(viewer.currentPage(), 1);
}

TEST_F(ImageViewerDialogTest, ZoomAndPanByWheelDragDoubleClickAndKeys)
{
    const QString path = writeImage(file(QStringLiteral("big.png")), 1600, 1200);
    ImageViewerDialog viewer(item(path, QStringLiteral("image")), path);
    openAndSettle(viewer);
    ZoomPanView *view = viewer.view();
    const QPoint centre = view->rect().center();
    QWheelEvent wheel(
        centre, view->mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_NEAR(view->zoom(), 1.5625, 1e-6);
    const QRectF before = view->imageRect();
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    QTest::mouseMove(view, centre + QPoint(40, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre + QPoint(40, 30));
    // Dragging while zoomed moves the image, so its top-left corner shifts.
    EXPECT_NE(view->imageRect().topLeft(), before.topLeft());
    // The test expects a double-click to reset zoom to 1 and a second double-click at 1 to zoom in
    // past 2.
    QTest::mouseDClick(view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(view->zoom(), 1.0);
    QTest::mouseDClick(view, Qt::LeftButton, {}, centre);
    EXPECT_GT(view->zoom(), 2.0);
    // Key 0 resets the zoom; twenty presses of plus are enough to reach kMaxZoom, where the zoom
    // must stop rather than keep growing.
    QTest::keyClick(&viewer, Qt::Key_0);
    EXPECT_EQ(view->zoom(), 1.0);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&viewer, Qt::Key_Plus);
    EXPECT_EQ(view->zoom(), ZoomPanView::kMaxZoom);
    QTest::keyClick(&viewer, Qt::Key_Escape);
    // Escape closes the dialog, so it is no longer visible.
    EXPECT_FALSE(viewer.isVisible());
}
