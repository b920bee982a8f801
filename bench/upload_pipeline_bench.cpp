// Whole uploads against bare Tesseract runs on the same rendered pages, side by side in one run:
// a single one-page born-digital PDF through the single-file flow (read from its text layer; its
// vault copy's reading comes from the content cache), a batch of 20 distinct one-page scanned
// PDFs (recognised, the next files while the current one is stored), and one four-page scan.
#include "base/debug_log.h"
#include "database/app_database.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "harness/sync_wait.h"
#include "services/app/notification_service.h"
#include "services/documents/file_item_service.h"
#include "services/intake/upload_pipeline.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/tesseract_bundler.h"
#include "services/ocr_documents.h"
#include "services/parsing/confirm_extraction_rules.h"
#include "services/security/keychain_service.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kBatchSize = 20;

// Confirms what was found, as a user pressing "Save this bill" at once.
class AcceptingView : public UploadPipelineView {
public:
    bool isShown() const override { return true; }
    QCoro::Task<QStringList> pickFiles(QStringList) override { co_return QStringList(); }
    int showProgressDialog(const QString &) override { return 1; }
    void closeProgressDialog(int) override { }
    QCoro::Task<std::optional<ParsedFields>> showConfirmDialog(QString, ParsedFields initialFields) override
    {
        co_return ConfirmExtractionRules::acceptAsIs(initialFields, QDateTime::currentDateTime());
    }
    void showNotice(const UploadNotice &) override { }
    void applyDateFilter() override { }
    void clearDisplayedItems() override { }
    void rebuild() override { }
};

struct Fixture {
    QTemporaryDir dir;
    QString single;
    QString singlePng;
    QStringList batch;
    QStringList batchPngs;
    QString longScan; // four scanned pages: the first four of the batch in one file
    QString exe;
    QString tessdata;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::unique_ptr<KeychainService> keychain;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<FileItemService> fileItems;
    std::unique_ptr<NotificationService> notifications;
    std::shared_ptr<OcrService> ocr;
    std::shared_ptr<UploadPipeline> pipeline;
    AcceptingView view;
};

QStringList billLines(int n)
{
    QStringList lines = ocr_documents::billLines();
    lines[2] = QStringLiteral("Patient: Jordan A. Smith        Account: %1").arg(88231904 + n);
    return lines;
}

// The PNG the service hands Tesseract for page 1.
QString renderPage(const QString &pdf)
{
    const QString png = pdf + QStringLiteral(".png");
    QImageWriter writer(png, "png");
    writer.write(OcrService::renderPdfPage(pdf, 1));
    return png;
}

Fixture &fixture()
{
    static Fixture f = [] {
        Fixture f;
        const QString docs = f.dir.path() + QStringLiteral("/docs");
        QDir().mkpath(docs);
        f.single = docs + QStringLiteral("/statement.pdf");
        ocr_documents::writeTextPdf(f.single, {billLines(0)}, 11);
        f.singlePng = renderPage(f.single);
        for (int i = 1; i <= kBatchSize; ++i) {
            const QString pdf = docs + QStringLiteral("/scan_%1.pdf").arg(i);
            ocr_documents::writeMixedPdf(pdf, {{billLines(i), true}}, 11);
            f.batch << pdf;
            f.batchPngs << renderPage(pdf);
        }

        f.longScan = docs + QStringLiteral("/long_scan.pdf");
        QList<ocr_documents::PdfPage> pages;
        for (int i = 1; i <= 4; ++i)
            pages.append({billLines(i), true});
        ocr_documents::writeMixedPdf(f.longScan, pages, 11);
        const QString root = f.dir.path() + QStringLiteral("/vault");
        QDir().mkpath(root);
        f.keychain = std::make_unique<KeychainService>(f.credentials);
        f.db = std::make_unique<AppDatabase>(AppDatabaseOptions {{}, [root] { return root; }, f.keychain.get()});
        f.fileItems = std::make_unique<FileItemService>(*f.db);
        f.notifications = std::make_unique<NotificationService>(PrefsService(std::make_shared<MemoryKeyValueStore>()));
        auto vaultPrefs = std::make_shared<MemoryKeyValueStore>();
        vaultPrefs->setValue(PrefsService::kRootDirOverride, root);
        TesseractBundler bundler(QStringLiteral(TALLYWICK_BUILD_ASSET_DIR));
        auto ocr = std::make_shared<OcrService>(PrefsService(std::make_shared<MemoryKeyValueStore>()), bundler);
        syncWait(ocr->initialize());
        f.exe = ocr->executablePath();
        f.tessdata = bundler.getTessdataPath();
        f.ocr = ocr;
        f.pipeline
            = UploadPipeline::create(*f.fileItems, *f.notifications, LocalVaultService(PrefsService(vaultPrefs)), ocr);
        f.pipeline->setView(&f.view);
        // Opens the store before anything is timed.
        syncWait(f.pipeline->_loadItems());
        return f;
    }();
    return f;
}

double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Tesseract started by hand with the service's arguments and environment.
double rawTesseractMs(const Fixture &f, const QStringList &pngs)
{
    QElapsedTimer t;
    t.start();
    for (const QString &png : pngs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSDATA_PREFIX"), f.tessdata);
        if (!env.contains(QStringLiteral("OMP_THREAD_LIMIT")))
            env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(f.exe,
            {png, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"), QStringLiteral("--psm"),
                QStringLiteral("3")});
        p.waitForFinished(-1);
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
    return msOf(t);
}

double importMs(Fixture &f, const QStringList &files, bool warmCache = false)
{
    if (!warmCache)
        OcrService::clearCache(); // nothing recognised before counts
    QElapsedTimer t;
    t.start();
    const int stored = syncWait(f.pipeline->_processBatch(files));
    const double ms = msOf(t);
    if (stored != files.size())
        qFatal("import stored %d of %d files", stored, int(files.size()));
    return ms;
}

// The recognition alone (rendering, encoding, Tesseract), to tell its share from the pipeline's.
double ocrOnlyMs(Fixture &f, const QStringList &files)
{
    OcrService::clearCache();
    QElapsedTimer t;
    t.start();
    for (const QString &file : files)
        benchmark::DoNotOptimize(syncWait(f.ocr->extractText(file)));
    return msOf(t);
}

// Alternating which side goes first, so drifting load hits both alike.
void sideBySide(benchmark::State &state, const QStringList &files, const QStringList &pngs)
{
    Fixture &f = fixture();
    std::vector<double> imports, raws, ratios, ocrOnly, warm;
    bool importFirst = true;
    for (auto _ : state) {
        double i = 0, r = 0;
        if (importFirst) {
            i = importMs(f, files);
            r = rawTesseractMs(f, pngs);
        } else {
            r = rawTesseractMs(f, pngs);
            i = importMs(f, files);
        }
        importFirst = !importFirst;
        imports.push_back(i);
        raws.push_back(r);
        ratios.push_back(i / r);
        ocrOnly.push_back(ocrOnlyMs(f, files) / r);
        // Every text remembered now: what is left is the pipeline's own work (copies, store).
        warm.push_back(importMs(f, files, true));
        state.SetIterationTime(i / 1000.0);
    }
    state.counters["import_ms_median"] = median(imports);
    state.counters["raw_ms_median"] = median(raws);
    state.counters["ratio_median"] = median(ratios);
    state.counters["ocr_only_ratio_median"] = median(ocrOnly);
    state.counters["pipeline_own_ms_median"] = median(warm);
}

void BM_SinglePdfImportVsRawTesseract(benchmark::State &state)
{
    Fixture &f = fixture();
    sideBySide(state, {f.single}, {f.singlePng});
}
BENCHMARK(BM_SinglePdfImportVsRawTesseract)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_BatchOf20ScannedPdfsVsTwentyRawRuns(benchmark::State &state)
{
    Fixture &f = fixture();
    sideBySide(state, f.batch, f.batchPngs);
}
BENCHMARK(BM_BatchOf20ScannedPdfsVsTwentyRawRuns)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// One long scan alone: its pages are rendered and recognised side by side.
void BM_FourPageScanVsFourRawRuns(benchmark::State &state)
{
    Fixture &f = fixture();
    sideBySide(state, {f.longScan}, f.batchPngs.mid(0, 4));
}
BENCHMARK(BM_FourPageScanVsFourRawRuns)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Own per-user folders, so the bundle unpacks into a scratch place.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    DebugLog::setEchoToStderr(false);
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tallywick"));
    QGuiApplication::setApplicationName(QStringLiteral("TallywickBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
