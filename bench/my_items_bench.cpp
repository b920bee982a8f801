// My items in the window over a real encrypted store: the time from choosing the section to its
// first painted frame, the frame times while scrolling the grid from top to bottom (thumbnails
// decoding as the cards come into view), and the resident memory afterwards. Run for a vault of
// 10,000 documents (half of them photos with thumbnails) and for one of 100.
#include "database/app_database.h"
#include "database/tables.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/app/theme_service.h"
#include "services/documents/file_item_service.h"
#include "services/security/keychain_service.h"
#include "ui/documents/file_items_view.h"
#include "ui/documents/my_items_section.h"
#include "ui/documents/thumbnail_loader.h"
#include "ui/shell/app_context.h"
#include "ui/shell/dashboard_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <ctime>

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr int kPhotos = 24;

/// A photographed page: paper, text lines and some noise, 1600 × 1200 as a phone takes it.
void writePhoto(const QString &path, int seed)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(240 - seed % 20, 236, 228));
    QPainter p(&image);
    p.setPen(QColor(40, 40, 40));
    QFont f;
    f.setPixelSize(34);
    p.setFont(f);
    for (int line = 0; line < 24; ++line)
        p.drawText(80, 90 + line * 44,
            QStringLiteral("Line %1  CPT 99%2  Office visit   $%3.00")
                .arg(line)
                .arg(200 + line)
                .arg(100 + seed + line));
    p.end();
    for (int y = 0; y < image.height(); y += 3) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = (y * 7 + seed) % 5; x < image.width(); x += 5)
            row[x] = qRgb(200 + (x * y + seed) % 50, 200, 190);
    }
    image.save(path, "JPG", 85);
}

struct Vault {
    QTemporaryDir dir;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    KeychainService keychain {credentials};
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<FileItemService> service;

    explicit Vault(int documents)
    {
        const QString root = dir.path();
        QDir().mkpath(root + QStringLiteral("/photos"));
        QStringList photos;
        for (int i = 0; i < kPhotos; ++i) {
            photos << root + QStringLiteral("/photos/photo_%1.jpg").arg(i);
            writePhoto(photos.last(), i);
        }
        db = std::make_unique<AppDatabase>(AppDatabaseOptions {{}, [root] { return root; }, &keychain});
        // Every photographed document is a file of its own (a link to one of the pictures), as in
        // a real vault: thumbnails are decoded per document, and no two rows share day and path.
        QStringList documentPhotos;
        for (int i = 0; i < documents; i += 2) {
            documentPhotos << root + QStringLiteral("/photos/document_%1.jpg").arg(i);
            QFile::link(photos[(i / 2) % kPhotos], documentPhotos.last());
        }
        QFuture<void> filled = db->transaction([documents, documentPhotos, root](SqlConnection &c) {
            for (int i = 0; i < documents; ++i) {
                const QDate service = QDate(2023, 1, 1).addDays(i % 700);
                BillsLocalCompanion row;
                row.visitDateFull = FileItemService::visitKey(service);
                row.provider = QStringLiteral("Springfield General Hospital");
                row.amountCents = 43456 + i;
                row.sourcePath = i % 2 == 0 ? documentPhotos[i / 2]
                                            : root + QStringLiteral("/_BillingDocs/statement_%1.pdf").arg(i);
                row.rawText = QStringLiteral("PATIENT STATEMENT %1").arg(i);
                row.parsedFieldsJson
                    = QStringLiteral("{\"provider\":\"Springfield General Hospital\",\"amountCents\":%1}")
                          .arg(43456 + i);
                row.importedAt = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 3607);
                Tables::insertBill(c, row);
            }
        });
        // Polled rather than awaited: a failed fill must stop the run with its error, not hang it.
        while (!filled.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        filled.waitForFinished();
        service = std::make_unique<FileItemService>(*db);
    }

    static Vault &get(int documents)
    {
        static std::map<int, std::unique_ptr<Vault>> vaults;
        auto &v = vaults[documents];
        if (!v)
            v = std::make_unique<Vault>(documents);
        return *v;
    }
};

/// A window with the dashboard over a vault, the list already loaded (as after start-up).
struct Window {
    std::shared_ptr<MemoryKeyValueStore> store = std::make_shared<MemoryKeyValueStore>();
    ThemeService theme {PrefsService(store)};
    NotificationService notifications {PrefsService(store)};
    AppContext context {theme, notifications, PrefsService(store)};
    std::unique_ptr<DashboardScreen> screen;

    explicit Window(Vault &vault)
    {
        store->setValue(PrefsService::kRootDirOverride, vault.dir.path());
        context.setFileItemService(vault.service.get());
        screen = std::make_unique<DashboardScreen>(context);
        screen->resize(1440, 900);
        screen->show();
        const QElapsedTimer t = [] {
            QElapsedTimer e;
            e.start();
            return e;
        }();
        while (screen->allItems().isEmpty() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

/// Counts paints of a widget.
class PaintWatch : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

/// CPU time of the calling thread in milliseconds: what the UI thread itself spends, whatever
/// else the machine is doing.
double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void BM_ChooseMyItemsToFirstFrame(benchmark::State &state)
{
    Vault &vault = Vault::get(int(state.range(0)));
    Window w(vault);
    double uiCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.screen->_handleRouteSelected(QStringLiteral("dashboard"));
        w.screen->thumbnails().clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const double cpu0 = threadCpuMs();

        w.screen->_handleRouteSelected(QStringLiteral("my_items"));
        QWidget *viewport = w.screen->myItemsSection()->filesView()->viewport();
        PaintWatch watch;
        viewport->installEventFilter(&watch);
        while (watch.paints == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        uiCpu += threadCpuMs() - cpu0;
        viewport->removeEventFilter(&watch);
    }
    state.counters["documents"] = double(w.screen->displayedItems().size());
    state.counters["ui_thread_cpu_ms"] = uiCpu / double(state.iterations());
}
BENCHMARK(BM_ChooseMyItemsToFirstFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ScrollGridEndToEnd(benchmark::State &state)
{
    Vault &vault = Vault::get(int(state.range(0)));
    Window w(vault);
    w.screen->_handleRouteSelected(QStringLiteral("my_items"));
    FileItemsView *view = w.screen->myItemsSection()->filesView();
    QCoreApplication::processEvents();
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    for (auto _ : state) {
        frames.clear();
        cpuFrames.clear();
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(0);
        // A fast fling: 600 px a frame (a new row of cards in every frame), top to bottom.
        const int step = 600;
        QElapsedTimer frame;
        for (int y = 0; y <= bar->maximum() + step; y += step) {
            frame.start();
            const double cpu0 = threadCpuMs();
            bar->setValue(std::min(y, bar->maximum()));
            QCoreApplication::processEvents();
            view->viewport()->repaint();
            frames.push_back(double(frame.nsecsElapsed()) / 1e6);
            cpuFrames.push_back(threadCpuMs() - cpu0);
        }
    }
    const auto pct = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    };
    state.counters["frames"] = double(frames.size());
    state.counters["wall_p50_ms"] = pct(frames, 0.50);
    state.counters["wall_p95_ms"] = pct(frames, 0.95);
    state.counters["ui_cpu_p50_ms"] = pct(cpuFrames, 0.50);
    state.counters["ui_cpu_p95_ms"] = pct(cpuFrames, 0.95);
    state.counters["ui_cpu_max_ms"] = pct(cpuFrames, 1.0);
    view->thumbnails().waitForIdle();
    QCoreApplication::processEvents();
    state.counters["thumbnails_loaded"] = double(view->thumbnails().startedLoads());
    state.counters["rss_mb"] = residentMB();
}
BENCHMARK(BM_ScrollGridEndToEnd)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
