// The two preview dialogs: preparation sizes, placeholders that keep their place, navigation state
// and keys, PDFs rendered in place of the failure page, hostile files and a renderer that hangs.
#include "ui/eventually.h"
#include "ui/preview_fixtures.h"
#include "ui/ui_fixture.h"

#include "base/debug_log.h"
#include "services/pdf/abandonable_job_runner.h"
#include "services/pdf/pdf_page_renderer.h"
#include "services/pdf/qt_pdf_page_renderer.h"
#include "ui/viewer/file_preview_dialog.h"
#include "ui/viewer/file_preview_modal.h"
#include "ui/viewer/preview_failure_page.h"
#include "ui/viewer/preview_page_loader.h"
#include "ui/viewer/preview_pager.h"
#include "ui/viewer/preview_thumbnail_strip.h"
#include "ui/viewer/zoom_pan_view.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

using namespace PreviewFixtures;

namespace {

/// Makes either dialog, so that the behaviours they share run against both.
enum class Kind { dialog, modal };

// Returns the shared base type, so a test body can run unchanged against both kinds.
std::unique_ptr<FilePreviewFrame> makePreview(
    Kind kind, const QStringList &files, const QString &title = QStringLiteral("Batch"))
{
    if (kind == Kind::dialog)
        return std::make_unique<FilePreviewDialog>(files, title);
    return std::make_unique<FilePreviewModal>(files, title);
}

QAbstractButton *previousButton(FilePreviewFrame &f)
{
    // Anything that is not a FilePreviewDialog is taken to be a FilePreviewModal; these helpers
    // are only given frames from makePreview.
    if (auto *d = qobject_cast<FilePreviewDialog *>(&f))
        return d->previousButton();
    return static_cast<FilePreviewModal &>(f).previousButton();
}
QAbstractButton *nextButton(FilePreviewFrame &f)
{
    if (auto *d = qobject_cast<FilePreviewDialog *>(&f))
        return d->nextButton();
    return static_cast<FilePreviewModal &>(f).nextButton();
}
QLabel *counter(FilePreviewFrame &f)
{
    if (auto *d = qobject_cast<FilePreviewDialog *>(&f))
        return d->counterLabel();
    return static_cast<FilePreviewModal &>(f).counterLabel();
}

// Shows the frame, waits for exposure, then waits up to 20 s for every file to be handled.
void showAndWaitAllPrepared(FilePreviewFrame &f)
{
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // loader() is checked first, since it can be null before preparation starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.loader() && f.loader()->allHandled(); }, 20000));
    // Waits one slide animation plus 50 ms, so the pager has settled on its first page.
    QTest::qWait(PreviewPager::kSlideMs + 50);
}

/// A renderer that blocks until released, like a rasteriser stuck in a hostile document.
class HangingRenderer : public PdfPageRenderer {
public:
    // Each override blocks in wait() until release(), then delegates to a real QtPdf renderer, so
    // a released call still returns a real result.
    PageCount pageCount(const QString &path) override
    {
        wait();
        return m_real.pageCount(path);
    }
    Page renderPage(const QString &path, int index, QSize size) override
    {
        wait();
        return m_real.renderPage(path, index, size);
    }
    Page renderPageFitted(const QString &path, int index, int longSide) override
    {
        wait();
        return m_real.renderPageFitted(path, index, longSide);
    }
    // The flag is set under the mutex and stays true, so waiting calls wake and later calls pass
    // straight through.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    // The predicate guards against spurious wakeups and returns at once if release() has already
    // run.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_released; });
    }
    QtPdfPageRenderer m_real;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

/// Waits until no preparation holds the renderer any more, that is until every job that used it has
/// returned. A job left rendering when the test program ends would still be inside the PDF engine
/// while the process tears its libraries down.
void expectEveryJobEnded(std::shared_ptr<HangingRenderer> renderer)
{
    // Keeps only a weak reference and drops the test's own, so held expires only once every job's
    // copy of the renderer is gone.
    const std::weak_ptr<HangingRenderer> held = renderer;
    renderer.reset();
    EXPECT_EVENTUALLY(held.expired());
}

// Reads VmHWM, the peak resident set in kB, from /proc/self/status. For example, "VmHWM:   524288
// kB" trims to "524288 kB", whose first field gives 512 MB.
long residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Returns 0 where the file cannot be opened, so the memory bound passes trivially on such
    // systems.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return 0;
}

class FilePreviewDialogsTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // A fresh temporary directory for each test, removed with the fixture.
    QTemporaryDir m_dir;
};

} // namespace

// Each case scales by 1920 over the longer side. For 4000 by 3000 the factor is 0.48, giving 1920
// by 1440. For 3001 by 1000, 1000 times 1920 over 3001 is about 639.8, which rounds to 640.
TEST_F(FilePreviewDialogsTest, LargePicturesArePreparedAtMost1920PixelsOnTheLongerSide)
{
    const struct {
        int w, h, expectW, expectH;
    } cases[] = {{4000, 3000, 1920, 1440}, {3000, 4000, 1440, 1920}, {1920, 1080, 1920, 1080}, {2500, 2500, 1920, 1920},
        {3001, 1000, 1920, 640}};
    QStringList files;
    for (const auto &c : cases)
        files << writeImage(file(QStringLiteral("%1x%2.jpg").arg(c.w).arg(c.h)), c.w, c.h, "JPEG");
    FilePreviewDialog dialog(files, QStringLiteral("Sizes"));
    showAndWaitAllPrepared(dialog);
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // Going to the page makes sure it is decoded, since image(i) may stay null until then.
        dialog._goToPage(i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.loader()->image(i).isNull(); }, 10000));
        EXPECT_EQ(dialog.loader()->image(i).size(), QSize(cases[i].expectW, cases[i].expectH));
    }
    // The sizing rule on its own, with halves rounded away from zero.
    EXPECT_EQ(PreviewImagePreparer::scaledSizeFor({3840, 2001}, 1920), QSize(1920, 1001)); // 1000.5
    // 1 times 1920 over 1921 is just under 1, which rounds to 1, so a thin image never collapses
    // to zero.
    EXPECT_EQ(PreviewImagePreparer::scaledSizeFor({1921, 1}, 1920), QSize(1920, 1));
}

TEST_F(FilePreviewDialogsTest, ASingleFileShowsNoArrowsAndTheRightNavigationBar)
{
    const QString only = writeImage(file(QStringLiteral("one.png")), 800, 600);
    for (Kind kind : {Kind::dialog, Kind::modal}) {
        auto preview = makePreview(kind, {only});
        showAndWaitAllPrepared(*preview);
        EXPECT_EQ(preview->bodyState(), QStringLiteral("pages"));
        EXPECT_EQ(preview->pager()->pageKind(), QStringLiteral("image"));
        // A single page gets no arrows at all; they are null rather than disabled.
        EXPECT_EQ(preview->pager()->previousArrow(), nullptr);
        EXPECT_EQ(preview->pager()->nextArrow(), nullptr);
        // The dialog builds no navigation bar for one file, while the modal keeps its hint label
        // and has no previous button.
        if (kind == Kind::dialog) {
            EXPECT_EQ(preview->findChild<QWidget *>(QStringLiteral("previewNavigationBar")), nullptr);
        } else {
            auto *modal = static_cast<FilePreviewModal *>(preview.get());
            ASSERT_NE(modal->hintLabel(), nullptr);
            EXPECT_TRUE(modal->hintLabel()->isVisible());
            EXPECT_EQ(modal->hintLabel()->text(), QStringLiteral("Swipe or click to navigate files"));
            EXPECT_EQ(modal->previousButton(), nullptr);
        }
    }
}

TEST_F(FilePreviewDialogsTest, ThreeFilesCountAndEnableTheRightButtons)
{
    const QStringList files {writeImage(file(QStringLiteral("a.png")), 400, 300),
        writeImage(file(QStringLiteral("b.jpg")), 300, 400, "JPEG"),
        writeImage(file(QStringLiteral("c.png")), 500, 500)};
    for (Kind kind : {Kind::dialog, Kind::modal}) {
        SCOPED_TRACE(kind == Kind::dialog ? "dialog" : "modal");
        auto preview = makePreview(kind, files);
        showAndWaitAllPrepared(*preview);
        PreviewPager *pager = preview->pager();
        EXPECT_EQ(counter(*preview)->text(), QStringLiteral("1 / 3"));
        EXPECT_FALSE(pager->previousArrow()->isEnabled());
        EXPECT_FALSE(previousButton(*preview)->isEnabled());
        EXPECT_TRUE(nextButton(*preview)->isEnabled());

        // The bar's next button and the pager's arrow move the same index, so both paths are
        // exercised.
        QTest::mouseClick(nextButton(*preview), Qt::LeftButton);
        EXPECT_EQ(preview->currentIndex(), 1);
        EXPECT_EQ(counter(*preview)->text(), QStringLiteral("2 / 3"));
        EXPECT_EQ(counter(*preview)->accessibleName(), QStringLiteral("File 2 of 3"));
        EXPECT_TRUE(pager->previousArrow()->isEnabled());
        EXPECT_TRUE(pager->nextArrow()->isEnabled());
        EXPECT_TRUE(previousButton(*preview)->isEnabled());
        EXPECT_TRUE(nextButton(*preview)->isEnabled());

        QTest::mouseClick(pager->nextArrow(), Qt::LeftButton);
        EXPECT_EQ(counter(*preview)->text(), QStringLiteral("3 / 3"));
        EXPECT_FALSE(pager->nextArrow()->isEnabled());
        EXPECT_FALSE(nextButton(*preview)->isEnabled());
        // Past the end nothing happens.
        preview->_goToPage(3);
        preview->_goToPage(-1);
        EXPECT_EQ(preview->currentIndex(), 2);
        // The page can still report loading until its prepared image is handed over.
        EXPECT_EVENTUALLY_EQ(pager->pageKind(), QStringLiteral("image"));
        EXPECT_EQ(pager->view()->image().size(), QSize(500, 500));
    }
}

TEST_F(FilePreviewDialogsTest, ThumbnailsAndKeysNavigateAndZoom)
{
    const QStringList files {writeImage(file(QStringLiteral("a.png")), 400, 300),
        writeImage(file(QStringLiteral("b.png")), 300, 400), writeImage(file(QStringLiteral("c.png")), 500, 500)};
    FilePreviewDialog dialog(files, QStringLiteral("Batch"));
    showAndWaitAllPrepared(dialog);
    // Clicking the third thumbnail jumps straight to index 2.
    QTest::mouseClick(dialog.thumbnailStrip()->button(2), Qt::LeftButton);
    EXPECT_EQ(dialog.currentIndex(), 2);
    QTest::keyClick(&dialog, Qt::Key_Left);
    EXPECT_EQ(dialog.currentIndex(), 1);
    // Waits out the slide, so zoom keys act on the view showing the new page.
    QTest::qWait(PreviewPager::kSlideMs + 50);
    ZoomPanView *view = dialog.pager()->view();
    EXPECT_EVENTUALLY_EQ(dialog.pager()->pageKind(), QStringLiteral("image"));
    QTest::keyClick(&dialog, Qt::Key_Plus);
    EXPECT_GT(view->zoom(), 1.0);
    QTest::keyClick(&dialog, Qt::Key_0);
    EXPECT_EQ(view->zoom(), 1.0);
    // Zoom is clamped at 1.0, the fitted size, so minus leaves it there.
    QTest::keyClick(&dialog, Qt::Key_Minus); // never below the fitted size
    EXPECT_EQ(view->zoom(), 1.0);
    // A drag to the left at the fitted size is a swipe to the next file.
    const QPoint centre = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, centre);
    QTest::mouseMove(view, centre - QPoint(150, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, centre - QPoint(150, 0));
    EXPECT_EQ(dialog.currentIndex(), 2);
    // Escape closes the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FilePreviewDialogsTest, AMissingOrBrokenFileKeepsItsPlaceWithAFailurePage)
{
    DebugLog::Capture log;
    const QString missing = file(QStringLiteral("gone.png"));
    // An empty byte array gives a zero-length file, which is logged as empty rather than as
    // undecodable.
    const QString empty = writeBytes(file(QStringLiteral("empty.png")), {});
    const QString garbage = writeBytes(file(QStringLiteral("garbage.png")), QByteArray(5000, 'x'));
    const QStringList files {writeImage(file(QStringLiteral("a.png")), 400, 300), missing, empty, garbage,
        writeImage(file(QStringLiteral("e.png")), 400, 300)};
    for (Kind kind : {Kind::dialog, Kind::modal}) {
        SCOPED_TRACE(kind == Kind::dialog ? "dialog" : "modal");
        auto preview = makePreview(kind, files);
        showAndWaitAllPrepared(*preview);
        EXPECT_EQ(preview->pageCount(), 5);
        EXPECT_EQ(counter(*preview)->text(), QStringLiteral("1 / 5"));
        // The missing, empty and garbage files keep their positions 1 to 3, so the count stays at
        // 5 and each shows a failure page for its own path.
        for (int i : {1, 2, 3}) {
            preview->_goToPage(i);
            EXPECT_EQ(preview->pager()->pageKind(), QStringLiteral("failed"));
            auto *page = preview->findChild<PreviewFailurePage *>();
            EXPECT_EQ(page->path(), files[i]);
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("failedToLoadLabel"))->text(),
                QStringLiteral("Failed to load image"));
        }
        preview->_goToPage(4);
        EXPECT_EVENTUALLY_EQ(preview->pager()->pageKind(), QStringLiteral("image"));
        EXPECT_EQ(counter(*preview)->text(), QStringLiteral("5 / 5"));
    }
    // The captured log covers both kinds, so each warning needs to appear at least once.
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ File does not exist: ") + missing));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ File is empty: ") + empty));
    EXPECT_TRUE(log.contains(QStringLiteral("⚠️ Failed to decode image: ") + garbage));
}

TEST_F(FilePreviewDialogsTest, APdfShowsEveryPageInBothDialogs)
{
    DebugLog::Capture log;
    // The second page is landscape, so each page shows as itself.
    const QString pdf = writePdf(file(QStringLiteral("statement.PDF")), {false, true});
    // A PDF whose name does not say so is recognised by its content.
    const QString disguised = file(QStringLiteral("scan.png"));
    // The copy puts PDF content under a .png name.
    QFile::copy(pdf, disguised);
    const QStringList files {writeImage(file(QStringLiteral("a.png")), 400, 300), pdf, disguised};
    for (Kind kind : {Kind::dialog, Kind::modal}) {
        SCOPED_TRACE(kind == Kind::dialog ? "dialog" : "modal");
        auto preview = makePreview(kind, files, QStringLiteral("Related Files"));
        showAndWaitAllPrepared(*preview);
        // One image plus two pages from each PDF makes 5 pages.
        ASSERT_EQ(preview->pageCount(), 5);
        EXPECT_EQ(counter(*preview)->text(), QStringLiteral("1 / 5"));
        for (int i : {1, 2, 3, 4}) {
            preview->_goToPage(i);
            EXPECT_EVENTUALLY_EQ(preview->pager()->pageKind(), QStringLiteral("image"));
            const QImage page = preview->pager()->view()->image();
            // Letter paper, longer side 1920; white paper and the dark band on top.
            EXPECT_EQ(page.size(), i % 2 == 1 ? QSize(1484, 1920) : QSize(1920, 1484)) << i;
            EXPECT_EQ(QColor(page.pixel(page.width() / 2, page.height() - 5)), QColor(Qt::white));
            EXPECT_EQ(QColor(page.pixel(page.width() / 2, 10)), QColor(0x1F, 0x32, 0x4F));
            // Every PDF page also gets a thumbnail.
            EXPECT_FALSE(preview->loader()->thumbnail(i).isNull()) << i;
        }
        EXPECT_EQ(preview->loader()->label(2), QStringLiteral("statement.PDF, page 2 of 2"));
        EXPECT_EQ(preview->loader()->label(0), QStringLiteral("a.png"));
        // The accessible name joins the page position with the file-and-page label.
        EXPECT_EQ(counter(*preview)->accessibleName(), QStringLiteral("Page 5 of 5: scan.png, page 2 of 2"));
    }
    // Neither the unsupported-PDF warning nor a decode failure may be logged, including for the
    // disguised file.
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("⚠️ PDF preview not yet supported")).isEmpty());
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("⚠️ Failed to decode image")).isEmpty());

    // One PDF of three pages alone is paged like three files, with the batch dialog's bar.
    FilePreviewDialog single({writePdfPages(file(QStringLiteral("eob.pdf")), 3)}, QStringLiteral("eob.pdf"));
    // A single three-page PDF is still given the next button and arrows.
    showAndWaitAllPrepared(single);
    EXPECT_EQ(single.pageCount(), 3);
    ASSERT_NE(single.nextButton(), nullptr);
    ASSERT_NE(single.pager()->nextArrow(), nullptr);
    // Two clicks reach the last page, index 2.
    QTest::mouseClick(single.nextButton(), Qt::LeftButton);
    QTest::mouseClick(single.nextButton(), Qt::LeftButton);
    EXPECT_EQ(single.currentIndex(), 2);
    EXPECT_EQ(single.counterLabel()->text(), QStringLiteral("3 / 3"));
    EXPECT_EVENTUALLY_EQ(single.pager()->pageKind(), QStringLiteral("image"));
}

TEST_F(FilePreviewDialogsTest, NoFilesShowTheEmptyState)
{
    FilePreviewDialog dialog({}, QStringLiteral("Empty"));
    FilePreviewModal modal({}, QStringLiteral("Related Files"));
    // Both frames are shown without waiting; the empty state needs no preparation.
    for (FilePreviewFrame *f : std::initializer_list<FilePreviewFrame *> {&dialog, &modal}) {
        f->show();
        EXPECT_EQ(f->bodyState(), QStringLiteral("empty"));
    }
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("emptyLabel"))->text(), QStringLiteral("No images to display"));
    EXPECT_EQ(modal.findChild<QLabel *>(QStringLiteral("emptyLabel"))->text(), QStringLiteral("No files to display"));
}

TEST_F(FilePreviewDialogsTest, ALongBatchShowsTheFirstPageFirstAndKeepsFewPagesDecoded)
{
    QStringList files;
    const QString source = writeImage(file(QStringLiteral("source.jpg")), 2400, 1800, "JPEG");
    // Twenty-four copies of one 2400 by 1800 JPEG make a batch that is slow to prepare fully.
    for (int i = 0; i < 24; ++i) {
        files << file(QStringLiteral("page%1.jpg").arg(i));
        QFile::copy(source, files.back());
    }
    FilePreviewDialog dialog(files, QStringLiteral("Bulk Upload (24 files)"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // isLoading clears once the first page can be shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isLoading(); }, 10000));
    EXPECT_EQ(dialog.bodyState(), QStringLiteral("pages"));
    // Fewer than 24 handled at that moment shows the first page did not wait for the whole batch.
    EXPECT_LT(dialog.loader()->handledCount(), 24) << "the first page waited for the whole batch";
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.loader()->allHandled(); }, 30000));
    // Pages far from the current one are released, so at most kDecodedPagesKept stay decoded.
    EXPECT_LE(dialog.loader()->decodedPagesHeld(), PreviewPageLoader::kDecodedPagesKept);
    // A far page that was let go is prepared again when shown.
    dialog.thumbnailStrip()->button(20)->click();
    EXPECT_EVENTUALLY_EQ(dialog.pager()->pageKind(), QStringLiteral("image"));
    EXPECT_EQ(dialog.pager()->view()->image().size(), QSize(1920, 1440));
    EXPECT_LE(dialog.loader()->decodedPagesHeld(), PreviewPageLoader::kDecodedPagesKept);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(dialog.loader()->state(i), PreviewPageLoader::State::ready);
}

TEST_F(FilePreviewDialogsTest, HostileFilesEndAsBoundedPagesOrFailurePages)
{
    // The files are a 20000 by 20000 PNG, a cut-off JPEG, an encrypted PDF, a zero-size PDF and a
    // 500-page PDF.
    const QStringList files {writeHugePng(file(QStringLiteral("huge.png")), 20000, 20000),
        writeTruncatedJpeg(file(QStringLiteral("cut.jpg"))), writeEncryptedPdf(file(QStringLiteral("locked.pdf"))),
        writeZeroSizePdf(file(QStringLiteral("zero.pdf"))), writePdfPages(file(QStringLiteral("long.pdf")), 500)};
    FilePreviewModal modal(files, QStringLiteral("Related Files"));
    showAndWaitAllPrepared(modal);
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        modal._goToPage(i);
        // Each page must settle as an image or a failure, and any image must fit 1920 on its
        // longer side.
        EXPECT_EVENTUALLY(modal.pager()->pageKind() != QStringLiteral("loading"));
        if (modal.pager()->pageKind() == QStringLiteral("image")) {
            const QSize size = modal.pager()->view()->image().size();
            EXPECT_LE(std::max(size.width(), size.height()), 1920);
        }
    }
    modal._goToPage(2);
    EXPECT_EQ(modal.pager()->pageKind(), QStringLiteral("failed")); // encrypted
    modal._goToPage(4);
    EXPECT_EQ(modal.pager()->pageKind(), QStringLiteral("image")); // first of 500 pages
    // The long PDF shows its first pages only.
    EXPECT_EQ(modal.pageCount(), 4 + PreviewPageLoader::kMaxPdfPages);
    // Peak resident memory must stay under 1 GiB despite the huge PNG.
    EXPECT_LT(residentMegabytes(), 1024);
}

TEST_F(FilePreviewDialogsTest, ARendererThatHangsIsAbandonedAndTheDialogStaysResponsive)
{
    DebugLog::Capture log;
    // Shared, so the test can release it after the dialog is gone.
    auto renderer = std::make_shared<HangingRenderer>();
    const QString pdf = writePdfPages(file(QStringLiteral("stuck.pdf")), 1);
    const QStringList files {pdf, writeImage(file(QStringLiteral("b.png")), 400, 300)};
    {
        FilePreviewDialog dialog(files, QStringLiteral("Batch"));
        dialog.setPdfRenderer(renderer);
        // After 300 ms a stuck job is abandoned and its page fails.
        dialog.setJobTimeLimit(std::chrono::milliseconds(300));
        dialog.show();
        int ticks = 0;
        QTimer ticker;
        // Counts 20 ms ticks to prove the event loop kept running while the renderer hung.
        QObject::connect(&ticker, &QTimer::timeout, &dialog, [&] { ++ticks; });
        ticker.start(20);
        // An abandoned job counts as handled, so this completes within the 5 s limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.loader()->allHandled(); }, 5000));
        EXPECT_GT(ticks, 5) << "the event loop stalled";
        // The current page is the PDF at index 0, which has failed, while the image after it still
        // prepared.
        EXPECT_EQ(dialog.pager()->pageKind(), QStringLiteral("failed"));
        EXPECT_EQ(dialog.loader()->state(1), PreviewPageLoader::State::ready);
        // One abandoned job is still blocked inside the renderer.
        EXPECT_EQ(AbandonableJobRunner::abandonedRunning(), 1);
        EXPECT_FALSE(log.linesStartingWith(QStringLiteral("❌ Error loading image ") + pdf).isEmpty());
    }
    // The dialog is gone; the abandoned work ends later without touching it.
    renderer->release();
    EXPECT_EVENTUALLY_EQ(AbandonableJobRunner::abandonedRunning(), 0);
    // Moved in, so the helper's reset drops the test's last strong reference.
    expectEveryJobEnded(std::move(renderer));
}

TEST_F(FilePreviewDialogsTest, ClosingWhileFilesArePreparedDropsTheirResults)
{
    auto renderer = std::make_shared<HangingRenderer>();
    const QString pdf = writePdfPages(file(QStringLiteral("slow.pdf")), 1);
    // Owned by nobody but itself: WA_DeleteOnClose deletes it after close, and the QPointer
    // detects when that has happened.
    QPointer<FilePreviewModal> modal = new FilePreviewModal({pdf}, QStringLiteral("Related Files"));
    modal->setAttribute(Qt::WA_DeleteOnClose);
    modal->setPdfRenderer(renderer);
    modal->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(modal.data()));
    // The close happens while the PDF preparation is still blocked in the renderer.
    modal->close();
    EXPECT_EVENTUALLY(modal.isNull());
    // Released only after the modal is destroyed.
    renderer->release();
    // The result arrives with nobody to take it.
    expectEveryJobEnded(std::move(renderer));
}
