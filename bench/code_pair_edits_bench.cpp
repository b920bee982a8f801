// Published code-pair edits at full size: a file of 2,000,000 invented rows in the published
// layout, generated into a temporary vault when the program starts (never kept). Measured beside
// one `cut -f1,2` pass over the same file: the whole audit of 1,000 bills with the file parsed
// (no index yet), the whole audit with the index in place, and the reader alone on the text and
// on the zip. The "cut" counter of each is its time as a multiple of the cut pass.
#include "database/app_database.h"
#include "database/tables.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/audit/audit_service.h"
#include "services/audit/code_pair_edit_index.h"
#include "services/audit/code_pair_edit_reader.h"
#include "services/security/keychain_service.h"
#include "support/code_pair_edit_files.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr qint64 kRows = 2'000'000;

class BenchVault {
public:
    BenchVault()
        : m_credentials(std::make_shared<MemoryCredentialStore>()),
          m_keychain(m_credentials),
          m_prefsStore(std::make_shared<MemoryKeyValueStore>()),
          m_notifications(PrefsService(m_prefsStore))
    {
        const QString root = m_dir.path();
        PrefsService(m_prefsStore).setRootDirOverride(root);
        m_db = std::make_unique<AppDatabase>(AppDatabaseOptions {{}, [root] { return root; }, &m_keychain});
        m_rulesDir = vault().getRulesDir();
        m_text = QDir(m_rulesDir).filePath(QStringLiteral("invented-edits.txt"));
        CodePairEditFiles::writeGenerated(m_text, kRows);
        // Outside the rules folder, so that the audits read the text only.
        m_zip = m_dir.filePath(QStringLiteral("invented-edits.zip"));
        CodePairEditFiles::writeZipOfFile(m_zip, QStringLiteral("invented-edits.txt"), m_text);
        insertBills();
    }

    LocalVaultService vault() const { return LocalVaultService(PrefsService(m_prefsStore)); }
    AuditService service() { return AuditService(*m_db, m_notifications, vault()); }
    const QString &textPath() const { return m_text; }
    const QString &zipPath() const { return m_zip; }
    qint64 flagCount()
    {
        auto value = m_db->run([](SqlConnection &c) {
            return std::get<qint64>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM flags_local")));
        });
        return value.result();
    }

private:
    // Bills that list codes of the generated pairs, a third of them with a modifier.
    void insertBills()
    {
        auto done = m_db->transaction([](SqlConnection &c) {
            for (int i = 0; i < 1000; ++i) {
                BillsLocalCompanion row;
                row.visitDateFull = QStringLiteral("2024-0%1-15").arg(1 + i % 9);
                const int c1 = 10000 + (i * 37) % 50000;
                const int c2 = 10000 + (c1 - 10000 + 1 + (i % 40) * 211) % 89999;
                row.codes = QStringLiteral("%1%2, %3, 99213")
                                .arg(c1)
                                .arg(i % 3 == 0 ? QStringLiteral("-59") : QString())
                                .arg(c2);
                row.codeType = QStringLiteral("CPT");
                row.rawText = QStringLiteral("Invented bill %1\n%2  Service  $120.00\n%3  Service  $80.00\n")
                                  .arg(i)
                                  .arg(c1)
                                  .arg(c2);
                row.sourcePath = QStringLiteral("/vault/bill-%1.pdf").arg(i);
                Tables::insertBill(c, row);
            }
        });
        done.waitForFinished();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<MemoryCredentialStore> m_credentials;
    KeychainService m_keychain;
    std::shared_ptr<MemoryKeyValueStore> m_prefsStore;
    NotificationService m_notifications;
    std::unique_ptr<AppDatabase> m_db;
    QString m_rulesDir;
    QString m_text;
    QString m_zip;
};

BenchVault &vault()
{
    static BenchVault v;
    return v;
}

double cutPassSeconds(const QString &path)
{
    QProcess cut;
    cut.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    cut.start(QStringLiteral("cut"), {QStringLiteral("-f1,2"), path});
    cut.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e9;
}

// The median of five cut passes, taken once.
double cutSeconds()
{
    static const double seconds = [] {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(cutPassSeconds(vault().textPath()));
        std::sort(runs.begin(), runs.end());
        return runs[2];
    }();
    return seconds;
}

void reportAgainstCut(benchmark::State &state, double totalSeconds)
{
    state.counters["cut"] = totalSeconds / double(state.iterations()) / cutSeconds();
}

void BM_CutPass(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const double s = cutPassSeconds(vault().textPath());
        state.SetIterationTime(s);
        total += s;
    }
    reportAgainstCut(state, total);
}
BENCHMARK(BM_CutPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void wholeAudit(benchmark::State &state, bool indexed)
{
    double total = 0;
    for (auto _ : state) {
        // The parsing case starts without an index; the indexed one after a run that wrote it.
        if (!indexed)
            CodePairEditIndex::remove(vault().textPath());
        else if (!CodePairEditIndex::load(vault().textPath()))
            QCoro::waitFor(vault().service().runAudit({}));
        QElapsedTimer t;
        t.start();
        AuditService service = vault().service();
        QCoro::waitFor(service.runAudit({}));
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    reportAgainstCut(state, total);
    state.counters["flags"] = double(vault().flagCount());
}

void BM_WholeAudit_ParsesTheFile(benchmark::State &state)
{
    wholeAudit(state, false);
}
BENCHMARK(BM_WholeAudit_ParsesTheFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_WholeAudit_FromTheIndex(benchmark::State &state)
{
    wholeAudit(state, true);
}
BENCHMARK(BM_WholeAudit_FromTheIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ReadText(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(CodePairEditReader::readFile(vault().textPath()).size());
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    reportAgainstCut(state, total);
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ReadZip(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(CodePairEditReader::readFile(vault().zipPath()).size());
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    reportAgainstCut(state, total);
}
BENCHMARK(BM_ReadZip)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
