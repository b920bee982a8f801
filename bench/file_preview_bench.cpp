// The document viewers as a user meets them: from the tap that opens a dialog to the first page
// painted, for a one-page PDF in the image viewer and for an 8-file batch preview (and until every
// file of that batch is prepared), and the peak memory of a 100-file batch preview paged through.
// Run the memory case on its own (--benchmark_filter=Peak) so the peak is its own.
#include "design_system/app_theme.h"
#include "models/file_item.h"
#include "ui/preview_fixtures.h"
#include "ui/viewer/file_preview_dialog.h"
#include "ui/viewer/image_viewer_dialog.h"
#include "ui/viewer/preview_page_loader.h"
#include "ui/viewer/preview_pager.h"
#include "ui/viewer/zoom_pan_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

/// Runs the event loop until the condition holds; false on timeout.
template <typename Predicate> bool waitFor(Predicate predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
    return true;
}

QTemporaryDir &fixtureDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString fixture(const QString &name)
{
    return fixtureDir().filePath(name);
}

/// A phone photo: 4032 x 3024 with gradients and grain, as JPEG.
QString phonePhoto()
{
    const QString path = fixture(QStringLiteral("photo.jpg"));
    if (QFile::exists(path))
        return path;
    QImage image(4032, 3024, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = static_cast<int>(rng.bounded(24u));
            line[x] = qRgb((x * 255 / 4032 + grain) & 0xFF, (y * 255 / 3024 + grain) & 0xFF, (150 + grain) & 0xFF);
        }
    }
    image.save(path, "JPEG", 88);
    return path;
}

/// A scanned letter page at 300 dpi: white with lines of dark text, as PNG.
QString scanPage()
{
    const QString path = fixture(QStringLiteral("scan.png"));
    if (QFile::exists(path))
        return path;
    QImage image(2550, 3300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(QFont(QStringLiteral("Sans"), 28));
    for (int y = 300; y < 3000; y += 90)
        p.drawText(200, y, QStringLiteral("99213  Office visit, established patient   $120.00   2024-03-07"));
    p.end();
    image.save(path, "PNG");
    return path;
}

QString onePagePdf()
{
    const QString path = fixture(QStringLiteral("bill.pdf"));
    if (!QFile::exists(path))
        PreviewFixtures::writePdf(path, {false});
    return path;
}

/// n files cycling through photos, scans and PDFs, each its own file.
QStringList batch(int n)
{
    const QString sources[] = {phonePhoto(), scanPage(), onePagePdf(), phonePhoto()};
    QStringList files;
    for (int i = 0; i < n; ++i) {
        const QString &source = sources[i % 4];
        const QString path
            = fixture(QStringLiteral("batch_%1_%2").arg(n).arg(i) + source.mid(source.lastIndexOf(QLatin1Char('.'))));
        if (!QFile::exists(path))
            QFile::copy(source, path);
        files << path;
    }
    return files;
}

/// Waits until the view has painted a picture; returns false on timeout.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(ZoomPanView *view) : m_view(view) { view->installEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_view->image().isNull() && m_view->isVisible())
            m_painted = true;
        return false;
    }

private:
    ZoomPanView *m_view;
    bool m_painted = false;
};

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void BM_ImageViewer_OnePagePdf_TapToFirstPagePainted(benchmark::State &state)
{
    const QString pdf = onePagePdf();
    FileItem::Fields f;
    f.name = QStringLiteral("bill.pdf");
    f.type = QStringLiteral("pdf");
    f.path = pdf;
    f.uploadDate = QDateTime::currentDateTime();
    const FileItem item(f);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto viewer = std::make_unique<ImageViewerDialog>(item, pdf);
        PaintWatch watch(viewer->view());
        viewer->show();
        if (!waitFor([&] { return watch.painted(); }, 10000))
            state.SkipWithError("the page was never painted");
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        viewer.reset();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ImageViewer_OnePagePdf_TapToFirstPagePainted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_BatchPreview_8Files(benchmark::State &state)
{
    const QStringList files = batch(8);
    double firstTotal = 0;
    double allTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto dialog = std::make_unique<FilePreviewDialog>(files, QStringLiteral("Bulk Upload (8 files)"));
        dialog->show();
        // The pager exists from the first show; wait for the picture of the first file on screen.
        std::unique_ptr<PaintWatch> watch;
        if (dialog->pager())
            watch = std::make_unique<PaintWatch>(dialog->pager()->view());
        if (!watch || !waitFor([&] { return watch->painted(); }, 10000))
            state.SkipWithError("the first page was never painted");
        const double first = timer.nsecsElapsed() / 1e6;
        if (!waitFor([&] { return dialog->loader()->allHandled(); }, 20000))
            state.SkipWithError("the batch was never prepared");
        const double all = timer.nsecsElapsed() / 1e6;
        firstTotal += first;
        allTotal += all;
        state.SetIterationTime(first / 1e3);
        dialog.reset();
        QCoreApplication::processEvents();
    }
    state.counters["first_page_ms"] = firstTotal / static_cast<double>(state.iterations());
    state.counters["all_prepared_ms"] = allTotal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BatchPreview_8Files)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BatchPreview_100Files_PeakMemory(benchmark::State &state)
{
    const QStringList files = batch(100);
    const long before = peakResidentKb();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        FilePreviewDialog dialog(files, QStringLiteral("Bulk Upload (100 files)"));
        dialog.show();
        if (!waitFor([&] { return dialog.loader() && dialog.loader()->allHandled(); }, 120000))
            state.SkipWithError("the batch was never prepared");
        // Page through a stretch of the batch, as a user looking through it.
        for (int i = 1; i < 100; i += 7) {
            dialog._goToPage(i);
            (void)waitFor([&] { return dialog.pager()->pageKind() == QLatin1String("image"); }, 10000);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["peak_rss_mb"] = static_cast<double>(peakResidentKb()) / 1024.0;
    state.counters["peak_rss_before_mb"] = static_cast<double>(before) / 1024.0;
}
BENCHMARK(BM_BatchPreview_100Files_PeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
