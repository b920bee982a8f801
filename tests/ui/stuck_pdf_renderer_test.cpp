// A PDF whose page tree contains itself sends the in-process rasteriser into an endless loop that
// nothing can interrupt, and QtPdf then holds every later document behind it. The viewers must
// show their error pages after the time limit, fail later PDFs at once, keep showing pictures and
// stay responsive. Its own test program, because the stuck thread lives until the process ends.
#include "eventually.h"
#include "preview_fixtures.h"
#include "ui_fixture.h"

#include "services/abandonable_job_runner.h"
#include "ui/widgets/file_preview_modal.h"
#include "ui/widgets/image_viewer_dialog.h"
#include "ui/widgets/preview_page_loader.h"
#include "ui/widgets/preview_pager.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace PreviewFixtures;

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

TEST(StuckPdfRenderer, ALoopingPageTreeEndsInErrorsWhileTheWindowStaysResponsive)
{
    QTemporaryDir dir;
    const QString loop = writeLoopingPdf(dir.filePath(QStringLiteral("loop.pdf")));
    const QString good = writePdfPages(dir.filePath(QStringLiteral("good.pdf")), 1);
    const QString photo = writeImage(dir.filePath(QStringLiteral("photo.png")), 640, 480);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    ticker.start(20);

    {
        ImageViewerDialog viewer(pdfItem(loop), loop);
        viewer.setJobTimeLimit(std::chrono::milliseconds(1500));
        viewer.show();
        ASSERT_EVENTUALLY(viewer.errorMessage().has_value());
        EXPECT_EQ(*viewer.errorMessage(),
                  QStringLiteral("Failed to load PDF: no answer from the renderer within 1.5 seconds"));
        EXPECT_EQ(viewer.contentState(), QStringLiteral("error"));
    }
    EXPECT_GT(ticks, 50) << "the event loop stalled while the renderer was stuck";
    EXPECT_EQ(AbandonableJobRunner::abandonedRunning(), 1);

    // Once the rasteriser has been stuck for a while, later PDFs fail at once; pictures still show.
    QTest::qWait(4500);
    {
        QElapsedTimer timer;
        timer.start();
        ImageViewerDialog viewer(pdfItem(good), good);
        viewer.show();
        ASSERT_EVENTUALLY(viewer.errorMessage().has_value());
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_TRUE(viewer.errorMessage()->startsWith(QStringLiteral("Failed to load PDF: the PDF renderer is not responding")))
            << viewer.errorMessage()->toStdString();
    }
    {
        FilePreviewModal modal({loop, good, photo}, QStringLiteral("Related Files"));
        modal.setJobTimeLimit(std::chrono::milliseconds(1500));
        modal.show();
        ASSERT_EVENTUALLY(modal.loader() && modal.loader()->allHandled());
        EXPECT_EQ(modal.loader()->state(0), PreviewPageLoader::State::failed);
        EXPECT_EQ(modal.loader()->state(1), PreviewPageLoader::State::failed);
        EXPECT_EQ(modal.loader()->state(2), PreviewPageLoader::State::ready);
        modal._goToPage(2);
        EXPECT_EVENTUALLY_EQ(modal.pager()->pageKind(), QStringLiteral("image"));
    }
    EXPECT_EQ(AbandonableJobRunner::abandonedRunning(), 1);
    // The stuck thread cannot be stopped; leave without running the destructors it would race.
    std::fflush(nullptr);
    std::quick_exit(::testing::Test::HasFailure() ? 1 : 0);
}
