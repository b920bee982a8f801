// A PDF whose page tree contains itself sends the PDF engine into an endless loop that nothing
// inside it can interrupt. The viewers render in worker processes: such a document must end on its
// error page when the worker is killed at its time limit, no thread of the program may be left
// waiting for it, later PDFs must still render, and the window must stay responsive throughout.
#include "ui/eventually.h"
#include "ui/preview_fixtures.h"
#include "ui/ui_fixture.h"

#include "services/pdf/abandonable_job_runner.h"
#include "services/pdf/process_pdf_page_renderer.h"
#include "ui/viewer/file_preview_modal.h"
#include "ui/viewer/image_viewer_dialog.h"
#include "ui/viewer/preview_page_loader.h"
#include "ui/viewer/preview_pager.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace PreviewFixtures;
using namespace std::chrono_literals;

namespace {
FileItem pdfItem(const QString &path)
{
    FileItem::Fields f;
    f.name = QFileInfo(path).fileName();
    f.type = QStringLiteral("pdf");
    f.path = path;
    f.uploadDate = QDateTime(QDate(2024, 3, 7), QTime(9, 0));
    return FileItem(f);
}
} // namespace

TEST(StuckPdfRenderer, ALoopingPageTreeEndsOnItsErrorPageAndLaterPdfsStillRender)
{
    QTemporaryDir dir;
    const QString loop = writeLoopingPdf(dir.filePath(QStringLiteral("loop.pdf")));
    const QString good = writePdfPages(dir.filePath(QStringLiteral("good.pdf")), 2);
    const QString photo = writeImage(dir.filePath(QStringLiteral("photo.png")), 640, 480);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    ticker.start(20);

    // The viewers' own renderer, as a tap on a card opens it.
    {
        ImageViewerDialog viewer(pdfItem(loop), loop);
        viewer.show();
        ASSERT_TRUE(TW_WAIT_FOR(viewer.errorMessage().has_value(), 20000));
        EXPECT_EQ(*viewer.errorMessage(), QStringLiteral("Failed to load PDF: opening the file took longer than 8 s"));
        EXPECT_EQ(viewer.contentState(), QStringLiteral("error"));
    }
    EXPECT_GT(ticks, 200) << "the event loop stalled while the worker was stuck";
    EXPECT_EQ(AbandonableJobRunner::abandonedRunning(), 0);
    {
        ImageViewerDialog viewer(pdfItem(good), good);
        viewer.show();
        ASSERT_EVENTUALLY(viewer.contentState() == QLatin1String("image"));
        EXPECT_FALSE(viewer.errorMessage().has_value());
        viewer._loadPdfPage(1);
        EXPECT_EVENTUALLY_EQ(viewer.currentPage(), 1);
        EXPECT_EQ(viewer.contentState(), QStringLiteral("image"));
    }

    // A batch with the looping document among others: its place fails, the rest show.
    PdfRenderLimits limits;
    limits.openTimeout = 1500ms;
    auto renderer = std::make_shared<ProcessPdfPageRenderer>(limits);
    {
        FilePreviewModal modal({loop, good, photo}, QStringLiteral("Related Files"));
        modal.setPdfRenderer(renderer);
        modal.show();
        ASSERT_EVENTUALLY(modal.loader() && modal.loader()->allHandled());
        EXPECT_EQ(modal.loader()->state(0), PreviewPageLoader::State::failed);
        EXPECT_EQ(modal.loader()->state(1), PreviewPageLoader::State::ready);
        EXPECT_EQ(modal.loader()->state(2), PreviewPageLoader::State::ready);
        modal._goToPage(1);
        EXPECT_EVENTUALLY_EQ(modal.pager()->pageKind(), QStringLiteral("image"));
    }
    EXPECT_EQ(AbandonableJobRunner::abandonedRunning(), 0);
}
