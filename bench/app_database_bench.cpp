// Store benchmarks on the real encrypted database (SQLCipher), keyed through an in-memory
// credential store.
#include "database/app_database.h"
#include "database/daos/bills_dao.h"
#include "harness/memory_credential_store.h"
#include "harness/sync_wait.h"
#include "services/security/keychain_service.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

template <typename T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}

struct Store {
    QTemporaryDir dir;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    KeychainService keychain {credentials};
    std::unique_ptr<AppDatabase> db;

    void open()
    {
        const QString root = dir.path();
        AppDatabaseOptions options;
        options.rootDir = [root] { return root; };
        options.keychain = &keychain;
        db = std::make_unique<AppDatabase>(options);
    }
};

BillsLocalCompanion makeBill(int i, const QString &rawText = {})
{
    BillsLocalCompanion b;
    b.visitDateFull = QStringLiteral("2024-%1-%2")
                          .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                          .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    b.sourcePath = QStringLiteral("/home/user/Documents/Tallywick/_BillingDocs/%1/bill_%2.pdf")
                       .arg(b.visitDateFull.value().value())
                       .arg(i);
    b.provider = QStringLiteral("Provider %1 Medical Group").arg(i % 97);
    b.amountCents = qint64(1000 + (i * 7919) % 500000);
    b.description = QStringLiteral("Office visit %1").arg(i % 13);
    b.codes = QStringLiteral("99213, 8%1").arg(1000 + i % 300);
    b.codeType = QStringLiteral("CPT");
    if (!rawText.isEmpty())
        b.rawText = rawText;
    return b;
}

// 10,000 bills inserted one statement at a time through insertBill.
void BM_InsertBillOneAtATime(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Store s;
        s.open();
        syncWait(s.db->ensureOpen());
        BillsDao dao(*s.db);
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(syncWait(dao.insertBill(makeBill(i))));
    }
}
BENCHMARK(BM_InsertBillOneAtATime)->Unit(benchmark::kMillisecond)->Iterations(3);

// The engine's share of the above: the same 10,000 autocommit inserts issued on the worker
// without a round trip per statement.
void BM_InsertBillEngineOnly(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Store s;
        s.open();
        syncWait(s.db->ensureOpen());
        state.ResumeTiming();
        syncWait(awaitFuture(s.db->run([](SqlConnection &c) {
            for (int i = 0; i < 10000; ++i)
                Tables::insertBill(c, makeBill(i));
            return 0;
        })));
    }
}
BENCHMARK(BM_InsertBillEngineOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// searchBills over 10,000 bills with 2 KB of raw text each (a query that matches only in the
// raw text of a few bills, so every field of every bill is examined).
void BM_SearchBills(benchmark::State &state)
{
    Store s;
    s.open();
    QString raw;
    while (raw.size() < 2048)
        raw += QStringLiteral("Patient statement line with charges and adjustments %1 ").arg(raw.size());
    syncWait(awaitFuture(s.db->transaction([raw](SqlConnection &c) {
        for (int i = 0; i < 10000; ++i)
            Tables::insertBill(c, makeBill(i, i % 1000 == 0 ? raw + QStringLiteral(" needle") : raw));
        return 0;
    })));
    BillsDao dao(*s.db);
    syncWait(dao.getAllBills()); // warm the page cache
    for (auto _ : state) {
        auto hits = syncWait(dao.searchBills(QStringLiteral("needle")));
        if (hits.size() != 10)
            state.SkipWithError("wrong hit count");
    }
}
BENCHMARK(BM_SearchBills)->Unit(benchmark::kMillisecond)->Iterations(20);

// Opening an existing encrypted database: engine, key, cipher settings, schema check, first read.
void BM_OpenExistingEncrypted(benchmark::State &state)
{
    Store s;
    s.open();
    syncWait(BillsDao(*s.db).insertBill(makeBill(1)));
    for (auto _ : state) {
        s.open();
        syncWait(s.db->ensureOpen());
    }
}
BENCHMARK(BM_OpenExistingEncrypted)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
