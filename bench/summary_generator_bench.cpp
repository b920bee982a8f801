// The all-dates export of a large vault: 1,000 visit dates, 10,000 bills (with OCR text),
// 1,000 EOBs and 10,000 flags, written to a real PDF through a real encrypted database.
#include "base/debug_log.h"
#include "database/app_database.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "services/reports/summary_generator.h"
#include "services/security/keychain_service.h"

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// Each date gets one visit, one EOB and kBillsPerDate bills with one flag each: 1,000 × 10 gives
// 10,000 bills and 10,000 flags.
constexpr int kDates = 1000;
constexpr int kBillsPerDate = 10;

// The QFuture is wrapped in a coroutine so QCoro::waitFor can block on it.
QCoro::Task<qint64> awaitFuture(QFuture<qint64> future)
{
    co_return co_await future;
}

void fill(AppDatabase &db)
{
    // All inserts run in one transaction, and the lambda returns the number of flags written as
    // the future's value.
    QFuture<qint64> filled = db.transaction([](SqlConnection &c) {
        // The 45-character phrase is repeated 40 times, which gives each bill about 1,800
        // characters of OCR text.
        const QString ocr = QStringLiteral("STATEMENT OF SERVICES line of OCR text 12.34 ").repeated(40);
        const QDate first(2020, 1, 1);
        qint64 flagNo = 0;
        for (int d = 0; d < kDates; ++d) {
            // Dates run one day apart from 2020-01-01 in yyyy-MM-dd form, so all 1,000 are
            // distinct.
            const QString date = first.addDays(d).toString(QStringLiteral("yyyy-MM-dd"));
            VisitsLocalCompanion v;
            v.dateFull = date;
            Tables::insertVisit(c, v);
            EobsLocalCompanion e;
            e.visitDateFull = date;
            e.sourcePath = QStringLiteral("/vault/eob.pdf");
            e.structuredLinesJson = QStringLiteral(
                "[{\"payer\":\"Blue "
                "Shield\",\"date\":\"%1\",\"allowed\":12000,\"paid\":9000,\"patient_responsibility\":3000},"
                "{\"payer\":\"Blue "
                "Shield\",\"date\":\"%1\",\"allowed\":5000,\"paid\":4000,\"patient_responsibility\":1000}]")
                                        .arg(date);
            Tables::insertEob(c, e);
            for (int b = 0; b < kBillsPerDate; ++b) {
                BillsLocalCompanion bill;
                bill.visitDateFull = date;
                bill.provider = QStringLiteral("Provider %1 Medical Group").arg(b % 4);
                // The amount varies with both bill and date: d = 2, b = 3 gives 1000 + 411 + 2 =
                // 1413 cents.
                bill.amountCents = 1000 + b * 137 + d;
                bill.codes = QStringLiteral("99213, 80050");
                bill.description = QStringLiteral("Office visit, established patient, with laboratory panel");
                bill.sourcePath = QStringLiteral("/vault/bill%1.pdf").arg(b);
                bill.rawText = ocr;
                const qint64 id = Tables::insertBill(c, bill);
                static const char *const types[]
                    = {"MISSING_EOB", "DUPLICATE", "DOUBLE_CHARGE", "EOB_MISMATCH", "UNBUNDLING_SUSPECT"};
                FlagsLocalCompanion f;
                f.billId = id;
                // flagNo runs across all bills, so the five types take turns and each one is used
                // 2,000 times.
                f.flagType = QString(QLatin1String(types[flagNo++ % 5]));
                f.score = 0.9;
                f.detailsJson = QStringLiteral("{\"reason\":\"No EOB found within 3 days of service date for this "
                                               "provider\",\"billAmount\":%1.0}")
                                    .arg(b);
                Tables::insertFlag(c, f);
            }
        }
        return flagNo;
    });
    // fill blocks until the transaction has finished, so the database is fully populated before
    // anything is timed.
    QCoro::waitFor(awaitFuture(filled));
}

long maxRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is treated as kilobytes, which is how Linux reports it, so dividing by 1024 gives
    // megabytes.
    return usage.ru_maxrss / 1024;
}

void BM_AllDatesExport1000Dates(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    auto credentials = std::make_shared<MemoryCredentialStore>();
    KeychainService keychain(credentials);
    // The database lives in the temporary folder, and its key comes from an in-memory credential
    // store.
    AppDatabase db(AppDatabaseOptions {{}, [root] { return root; }, &keychain});
    fill(db);
    auto prefs = std::make_shared<MemoryKeyValueStore>();
    // The vault root points at the same temporary folder, so the PDF is written there.
    prefs->setValue(QStringLiteral("rootDirOverride"), root);
    // ru_maxrss is a peak, so the value read after the export can never be lower than this one.
    const long rssBefore = maxRssMb();

    QString path;
    int lastPage = 0;
    for (auto _ : state) {
        SummaryGenerator generator(db, LocalVaultService(PrefsService(prefs)));
        // The progress callback keeps the last count it received, and the check after the loop
        // requires that count to equal kDates.
        path = QCoro::waitFor(generator.generateAllDatesMergedPdf([&lastPage](int made, int) { lastPage = made; }));
    }
    if (lastPage != kDates)
        state.SkipWithError("not every date got a page");
    state.counters["pdfMB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["maxRssMB_beforeExport"] = double(rssBefore);
    state.counters["maxRssMB"] = double(maxRssMb());
}
// Each of the three repetitions calls the function again, so it gets a new folder and database and
// refills it before its single timed iteration.
BENCHMARK(BM_AllDatesExport1000Dates)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    // An offscreen platform is chosen only when none is set, so the export can render without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DebugLog::setEchoToStderr(false); // thousands of per-page lines
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
