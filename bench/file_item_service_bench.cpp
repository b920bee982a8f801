// The dashboard's list load: searchItems + sortItems over 10,000 stored bills in a real encrypted
// store, with an OCR text of about 1.5 KB and parsed fields on every bill.
#include "database/app_database.h"
#include "harness/memory_credential_store.h"
#include "services/documents/file_item_service.h"
#include "services/security/keychain_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// Number of bills written into the shared vault; every search below runs over this many rows.
constexpr int kItems = 10000;

// Builds one bill's statement text from i: the account number is 100000 + i and the day is 1 + i %
// 28, padded to two digits, so for i = 30 the header reads account 100030 and day 03.
QString ocrText(int i)
{
    QString text = QStringLiteral("SPRINGFIELD GENERAL HOSPITAL\n1200 Main Street, Springfield, IL 62701\n"
                                  "PATIENT STATEMENT  Account No. %1\nStatement Date: 03/%2/2024\n"
                                  "Date of Service: 03/%2/2024\n")
                       .arg(100000 + i)
                       .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    for (int line = 0; line < 12; ++line)
        text += QStringLiteral("03/%1/2024  CPT %2  Office/outpatient visit est, level %3   $%4.00\n")
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(99200 + line)
                    .arg(line % 5 + 1)
                    .arg(100 + line * 17 + i % 50);
    text += QStringLiteral("Total charges $1,234.56\nInsurance payments -$800.00\nAmount due $434.56\n"
                           "Please remit payment within 30 days. Questions? Call (555) 010-2000.\n");
    return text;
}

// Service dates cycle over 700 days from 2023-01-01, so many bills share a day. Only bills with i
// % 10 == 0 get the provider Acme Clinic, which is what the "acme" search hits.
BillsLocalCompanion bill(int i)
{
    const QDate service = QDate(2023, 1, 1).addDays(i % 700);
    ParsedFields::Fields p;
    p.provider = i % 10 == 0 ? QStringLiteral("Acme Clinic") : QStringLiteral("Springfield General Hospital");
    p.codeType = QStringLiteral("CPT");
    p.codes = QStringLiteral("99213, 80053, 85025");
    p.amountCents = 43456 + i;
    p.detectedDate = QDateTime(service, QTime(0, 0), Qt::LocalTime);
    p.description = QStringLiteral("Office visit, established patient");
    // The row's columns are read back from this ParsedFields, so they agree with the JSON that
    // toJsonText stores for the same bill.
    const ParsedFields parsed(p);

    BillsLocalCompanion row;
    row.visitDateFull = FileItemService::visitKey(service);
    row.provider = parsed.provider();
    row.amountCents = parsed.amountCents();
    row.codeType = parsed.codeType();
    row.codes = parsed.codes();
    row.description = parsed.description();
    // The path holds the visit key and the bill index, so no two bills share a source path.
    row.sourcePath = QStringLiteral("/home/user/Documents/Tallywick/_BillingDocs/%1/statement_%2.pdf")
                         .arg(FileItemService::visitKey(service))
                         .arg(i);
    row.rawText = ocrText(i);
    row.parsedFieldsJson = parsed.toJsonText();
    // One bill in fifty gets a batch id whose last group is i, zero-padded to 12 digits.
    if (i % 50 == 0)
        row.batchId = QStringLiteral("0b9e3c9a-1f8e-4b6e-9a53-%1").arg(i, 12, 10, QLatin1Char('0'));
    // Import times rise by 3607 seconds per bill from 2024-01-01 08:00 local time, so bill 2 is
    // imported 7214 seconds after bill 0 and no two bills tie.
    row.importedAt = QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::LocalTime).addSecs(qint64(i) * 3607);
    // View counts cycle from 0 to 12.
    row.views = qint64(i % 13);
    return row;
}

// Wraps a future in a coroutine so that QCoro::waitFor can block on it while it runs an event loop
// until the future completes.
QCoro::Task<void> finished(QFuture<void> future)
{
    co_await future;
}
// The same wrapper for futures that carry a value; the awaited value is passed on as the task's
// result.
template <typename T> QCoro::Task<T> result(QFuture<T> future)
{
    co_return co_await future;
}

/// One vault with 10,000 bills, shared by every benchmark of the run.
struct Vault {
    // Database root for the run. The directory is removed when the static vault is destroyed at
    // exit.
    QTemporaryDir dir;
    // Members are built in declaration order: store before keychain, and keychain before db, which
    // keeps &keychain. Destruction runs in reverse, so service goes before db, and db goes before
    // keychain.
    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    KeychainService keychain {store};
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<FileItemService> service;

    Vault()
    {
        const QString root = dir.path();
        // The root path is captured by value, so the lambda does not depend on the constructor's
        // local variable.
        db = std::make_unique<AppDatabase>(AppDatabaseOptions {{}, [root] { return root; }, &keychain});
        // All inserts run in one transaction, and the constructor blocks until it completes.
        QFuture<void> filled = db->transaction([](SqlConnection &c) {
            for (int i = 0; i < kItems; ++i)
                Tables::insertBill(c, bill(i));
        });
        QCoro::waitFor(finished(filled));
        // The service is created only after the fill has finished, so its first search sees every
        // bill.
        service = std::make_unique<FileItemService>(*db);
    }
    // Built on the first call only. Each benchmark calls this before its timed loop, so the fill
    // is never part of a measured iteration.
    static Vault &get()
    {
        static Vault vault;
        return vault;
    }
};

// Each timed iteration awaits searchItems and then sorts the result, so both costs count.
void searchAndSort(benchmark::State &state, const QString &query, const QString &sortKey)
{
    FileItemService &service = *Vault::get().service;
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<FileItem> found = QCoro::waitFor(service.searchItems(query));
        const QList<FileItem> sorted = FileItemService::sortItems(found, sortKey);
        // Keeps the count from the last iteration, which is reported as the items counter.
        shown = sorted.size();
        // Stops the compiler from discarding the sorted list.
        benchmark::DoNotOptimize(sorted.constData());
    }
    state.counters["items"] = double(shown);
}

// The dashboard's default: no search text, newest upload first.
void BM_SearchAllSortByUpload(benchmark::State &state)
{
    searchAndSort(state, QString(), QStringLiteral("upload_date_desc"));
}
BENCHMARK(BM_SearchAllSortByUpload)->Unit(benchmark::kMillisecond);

void BM_SearchAllSortByService(benchmark::State &state)
{
    searchAndSort(state, QString(), QStringLiteral("service_date_asc"));
}
BENCHMARK(BM_SearchAllSortByService)->Unit(benchmark::kMillisecond);

// A provider name: one bill in ten matches on an early field.
void BM_SearchProviderSortByUpload(benchmark::State &state)
{
    searchAndSort(state, QStringLiteral("acme"), QStringLiteral("upload_date_desc"));
}
BENCHMARK(BM_SearchProviderSortByUpload)->Unit(benchmark::kMillisecond);

// No bill matches: every searched text of every bill, the OCR text included, is scanned.
void BM_SearchNoMatch(benchmark::State &state)
{
    searchAndSort(state, QStringLiteral("zebra"), QStringLiteral("upload_date_desc"));
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

// The first search after a change: every row is read (decrypted) and turned into an item again.
// A view count written before each search stands for the change.
void BM_SearchAllAfterChange(benchmark::State &state)
{
    FileItemService &service = *Vault::get().service;
    for (auto _ : state) {
        // Pausing around the write keeps incrementViews out of the measured time. Only the search
        // and sort that follow it are counted.
        state.PauseTiming();
        QCoro::waitFor(service.incrementViews(QStringLiteral("7")));
        state.ResumeTiming();
        const QList<FileItem> sorted = FileItemService::sortItems(
            QCoro::waitFor(service.searchItems(QString())), QStringLiteral("upload_date_desc"));
        benchmark::DoNotOptimize(sorted.constData());
    }
}
BENCHMARK(BM_SearchAllAfterChange)->Unit(benchmark::kMillisecond);

// The sort alone, for the split of the figures above.
void BM_SortOnly(benchmark::State &state)
{
    // The list is read once, before the loop, so only sortItems is timed.
    const QList<FileItem> all = QCoro::waitFor(Vault::get().service->searchItems(QString()));
    for (auto _ : state) {
        const QList<FileItem> sorted = FileItemService::sortItems(all, QStringLiteral("upload_date_desc"));
        benchmark::DoNotOptimize(sorted.constData());
    }
}
BENCHMARK(BM_SortOnly)->Unit(benchmark::kMillisecond);

// The store's share: reading every bill row (decrypting its pages) on the worker.
void BM_ReadRowsOnly(benchmark::State &state)
{
    AppDatabase &db = *Vault::get().db;
    for (auto _ : state) {
        // Only the row count leaves the worker, so the figure is the read alone, with no
        // conversion to items.
        QFuture<size_t> rows = db.run([](SqlConnection &c) { return Tables::selectBills(c).size(); });
        benchmark::DoNotOptimize(QCoro::waitFor(result(rows)));
    }
}
BENCHMARK(BM_ReadRowsOnly)->Unit(benchmark::kMillisecond);

// The service's share: turning the rows into items.
void BM_RowsToItemsOnly(benchmark::State &state)
{
    // Rows are read once, outside the timed loop. The loop times only itemFromBill over each row.
    QFuture<std::vector<BillsLocalData>> read
        = Vault::get().db->run([](SqlConnection &c) { return Tables::selectBills(c); });
    const std::vector<BillsLocalData> rows = QCoro::waitFor(result(read));
    for (auto _ : state) {
        QList<FileItem> items;
        // Reserving capacity up front keeps list growth out of the conversion figure.
        items.reserve(qsizetype(rows.size()));
        for (const BillsLocalData &b : rows)
            items.append(FileItemService::itemFromBill(b));
        benchmark::DoNotOptimize(items.constData());
    }
}
BENCHMARK(BM_RowsToItemsOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before any benchmark runs, because the QCoro waits run a
    // Qt event loop.
    QCoreApplication app(argc, argv);
    // Removes the library's own flags, such as --benchmark_filter, from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
