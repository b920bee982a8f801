// OCR cost against a bare Tesseract run on the same page, the cost of recognising identical bytes
// again, and Tesseract's own threading on this machine.
#include "base/debug_log.h"
#include "harness/memory_key_value_store.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/tesseract_bundler.h"
#include "services/ocr_documents.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The shared state for every benchmark: dir owns the files, pdf is the bill, png is its rendered
// first page, exe and tessdata are read from the initialised service, and ocr is that service.
struct Fixture {
    QTemporaryDir dir;
    QString pdf;
    QString png;
    QString exe;
    QString tessdata;
    std::unique_ptr<OcrService> ocr;
};

Fixture &fixture()
{
    // A function-local static built by a lambda, so the PDF, the PNG and the initialised service
    // are made on first use only and then shared by every benchmark.
    static Fixture f = [] {
        Fixture f;
        f.pdf = f.dir.path() + QStringLiteral("/bill.pdf");
        ocr_documents::writeTextPdf(f.pdf, {ocr_documents::billLines()}, 11);
        // The very PNG the service hands to Tesseract.
        f.png = f.dir.path() + QStringLiteral("/bill_200dpi.png");
        QImageWriter writer(f.png, "png");
        writer.setQuality(80);
        writer.write(OcrService::renderPdfPage(f.pdf, 1));

        TesseractBundler bundler(QStringLiteral(TALLYWICK_BUILD_ASSET_DIR));
        f.ocr = std::make_unique<OcrService>(PrefsService(std::make_shared<MemoryKeyValueStore>()), bundler);
        // waitFor blocks until initialize finishes, so executablePath and the tessdata path are
        // read only after setup is complete.
        QCoro::waitFor(f.ocr->initialize());
        f.exe = f.ocr->executablePath();
        f.tessdata = bundler.getTessdataPath();
        return f;
    }();
    return f;
}

double msOf(const QElapsedTimer &t)
{
    // Nanoseconds divided by 1e6 keep sub-millisecond precision: 2,500,000 ns gives 2.5 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time (user + system) of this process and of its finished children: unlike wall time, it
// hardly moves with the load other work puts on the machine.
double cpuMs(int who)
{
    rusage u {};
    getrusage(who, &u);
    // Seconds become milliseconds and microseconds are divided by 1000: 1 s user, 0 s system, and
    // 200,000 + 50,000 µs give 1000 + 250 = 1250 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
double totalCpuMs()
{
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, so a Tesseract run
    // shows up here once waitForFinished has returned.
    return cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN);
}

double median(std::vector<double> v)
{
    // v is taken by value, so sorting leaves the caller's vector as it was; for {3,1,2,4} the even
    // branch returns (2+3)/2 = 2.5.
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Tesseract started by hand exactly as the service starts it.
double rawTesseractMs(const Fixture &f, bool limitThreads)
{
    QProcess p;
    // Starting from the full system environment means only TESSDATA_PREFIX and OMP_THREAD_LIMIT
    // differ from the benchmark process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSDATA_PREFIX"), f.tessdata);
    // If limitThreads is false, the variable is removed instead of left alone, so a limit in the
    // caller's environment cannot reach the default-threading run.
    if (limitThreads)
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    // The timer starts before start(), so process launch is part of the time, while reading the
    // output happens after the timer has been read.
    t.start();
    p.start(f.exe,
        {f.png, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"), QStringLiteral("--psm"),
            QStringLiteral("3")});
    p.waitForFinished(-1);
    const double ms = msOf(t);
    benchmark::DoNotOptimize(p.readAllStandardOutput());
    return ms;
}

double extractMs(Fixture &f)
{
    // The cache is cleared before every call, so each timed extraction does full recognition
    // instead of returning an earlier result.
    OcrService::clearCache();
    QElapsedTimer t;
    t.start();
    const QString text = QCoro::waitFor(f.ocr->extractText(f.pdf));
    const double ms = msOf(t);
    benchmark::DoNotOptimize(text);
    return ms;
}

// Side by side, alternating the order so drifting load hits both alike.
void BM_PdfExtractVsRawTesseract(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<double> service, raw, ratios, serviceCpu, rawCpu, cpuRatios, selfCpu;
    bool serviceFirst = true;
    for (auto _ : state) {
        double s = 0, r = 0, sc = 0, rc = 0;
        const auto timeService = [&] {
            const double c0 = totalCpuMs();
            // Self CPU is taken apart from the total: Tesseract runs as a child process, so the
            // RUSAGE_SELF difference is the work done in this process alone.
            const double self0 = cpuMs(RUSAGE_SELF);
            s = extractMs(f);
            sc = totalCpuMs() - c0;
            selfCpu.push_back(cpuMs(RUSAGE_SELF) - self0);
        };
        const auto timeRaw = [&] {
            const double c0 = totalCpuMs();
            r = rawTesseractMs(f, true);
            rc = totalCpuMs() - c0;
        };
        if (serviceFirst) {
            timeService();
            timeRaw();
        } else {
            timeRaw();
            timeService();
        }
        serviceFirst = !serviceFirst;
        service.push_back(s);
        raw.push_back(r);
        // Ratios are kept per iteration, so the reported median is the median of paired ratios,
        // not the ratio of the two medians.
        ratios.push_back(s / r);
        serviceCpu.push_back(sc);
        rawCpu.push_back(rc);
        cpuRatios.push_back(sc / rc);
        // Manual time is the service's wall time only, so the raw Tesseract run does not count
        // toward the reported time.
        state.SetIterationTime(s / 1000.0);
    }
    state.counters["extract_ms_median"] = median(service);
    state.counters["raw_ms_median"] = median(raw);
    state.counters["ratio_median"] = median(ratios);
    state.counters["extract_cpu_ms_median"] = median(serviceCpu);
    state.counters["raw_cpu_ms_median"] = median(rawCpu);
    state.counters["cpu_ratio_median"] = median(cpuRatios);
    // The service's own share: rendering, encoding, hashing, starting the process.
    state.counters["extract_own_cpu_ms_median"] = median(selfCpu);
}
// Nine iterations give an odd count, so each median is a real sample, and the order alternates
// five times service-first and four times raw-first.
BENCHMARK(BM_PdfExtractVsRawTesseract)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_SecondExtractOfIdenticalBytes(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString copy = f.dir.path() + QStringLiteral("/vault copy.pdf");
    // The copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    QFile::copy(f.pdf, copy);
    OcrService::clearCache();
    // One untimed extraction of the original runs on a cleared cache, so every timed extraction of
    // the byte-identical copy follows a recognition of the same content under another path.
    QCoro::waitFor(f.ocr->extractText(f.pdf));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(f.ocr->extractText(copy)));
}
BENCHMARK(BM_SecondExtractOfIdenticalBytes)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_TesseractThreads(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<double> one, unlimited;
    bool oneFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (oneFirst) {
            a = rawTesseractMs(f, true);
            b = rawTesseractMs(f, false);
        } else {
            b = rawTesseractMs(f, false);
            a = rawTesseractMs(f, true);
        }
        oneFirst = !oneFirst;
        one.push_back(a);
        unlimited.push_back(b);
        // The reported time is the single-thread run; the unlimited run appears only in the
        // counters.
        state.SetIterationTime(a / 1000.0);
    }
    state.counters["omp1_ms_median"] = median(one);
    state.counters["omp_default_ms_median"] = median(unlimited);
    // A value above 1 means default threading is slower on this machine: 900 ms over 600 ms gives
    // 1.5.
    state.counters["default_over_omp1"] = median(unlimited) / median(one);
}
BENCHMARK(BM_TesseractThreads)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// Rendering one A4 page at 200 dpi and encoding it: the service's own share of a page's cost.
// Argument: PNG quality (-1 = Qt's default compression).
void BM_RenderAndEncodePage(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.path() + QStringLiteral("/encoded.png");
    for (auto _ : state) {
        QImageWriter writer(out, "png");
        // state.range(0) is the Arg value, so the three cases are -1, 80 and 100.
        writer.setQuality(int(state.range(0)));
        benchmark::DoNotOptimize(writer.write(OcrService::renderPdfPage(f.pdf, 1)));
    }
    // The size is that of the file written by the last iteration.
    state.counters["png_kib"] = double(QFileInfo(out).size()) / 1024.0;
}
BENCHMARK(BM_RenderAndEncodePage)
    ->Arg(-1)
    ->Arg(80)
    ->Arg(100)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Own per-user folders, so the bundle unpacks into a scratch place.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    // An offscreen platform is chosen only when none is set, which keeps a caller's choice and
    // lets the run work without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    DebugLog::setEchoToStderr(false);
    QGuiApplication app(argc, argv);
    // Qt's per-application folders under the scratch home are named from these organisation and
    // application names.
    QGuiApplication::setOrganizationName(QStringLiteral("Tallywick"));
    QGuiApplication::setApplicationName(QStringLiteral("TallywickBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
