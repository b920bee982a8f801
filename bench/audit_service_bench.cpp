// Audit runs over the real encrypted store: a whole audit of 10,000 bills without EOBs (5 % of them
// repeats of others), whole audits of 2,000 bills against 2,000 EOBs and of 10,000 bills against
// 10,000 EOBs with service lines, and the rules stage alone with 100,000 rules over 10,000 bills.
#include "database/app_database.h"
#include "database/tables.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "models/eob_fields.h"
#include "platform/local_time_rules.h"
#include "services/app/notification_service.h"
#include "services/audit/audit_service.h"
#include "services/security/keychain_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

// Reaches the rules stage on its own, and the four stages the audit had before the line checks.
struct AuditServiceTestAccess {
    // Hands back the private rules stage's task without awaiting it, so the service passed in must
    // stay alive until that task finishes; the callers here wait on it at once with
    // QCoro::waitFor.
    static QCoro::Task<void> applyRules(AuditService &service) { return service._applyRules(); }
    // Runs matching, duplicates, double charges and rules strictly one after another, each awaited
    // before the next begins, on the one service given.
    static QCoro::Task<void> olderStages(AuditService &service)
    {
        co_await service._matchBillsToEobs();
        co_await service._detectDuplicates();
        co_await service._detectDoubleCharges();
        co_await service._applyRules();
    }
};

namespace {

// A fresh encrypted database and vault in a temporary folder.
class BenchStore {
public:
    // Members are built in declaration order, so m_dir exists before the body reads its path and
    // m_keychain is built after m_credentials, which it takes.
    BenchStore()
        : m_credentials(std::make_shared<MemoryCredentialStore>()),
          m_keychain(m_credentials),
          m_prefsStore(std::make_shared<MemoryKeyValueStore>()),
          m_notifications(PrefsService(m_prefsStore))
    {
        const QString root = m_dir.path();
        // The override goes through a temporary PrefsService over the shared m_prefsStore, the
        // same store that vault() wraps later.
        PrefsService(m_prefsStore).setRootDirOverride(root);
        // Built only after the override is set; the database lives under the temporary folder and
        // is keyed through m_keychain, whose credentials are held in memory.
        m_db = std::make_unique<AppDatabase>(AppDatabaseOptions {{}, [root] { return root; }, &m_keychain});
    }

    AppDatabase &db() { return *m_db; }
    // Builds a new LocalVaultService on each call, always over the same key-value store.
    LocalVaultService vault() const { return LocalVaultService(PrefsService(m_prefsStore)); }
    // A fresh AuditService on each call, sharing this store's database and notification service.
    AuditService service() { return AuditService(*m_db, m_notifications, vault()); }
    NotificationService &notifications() { return m_notifications; }

    // All rows go in one transaction on the database; waitForFinished blocks until it is done, so
    // the data is in place before any benchmark loop starts.
    void insertBills(std::vector<BillsLocalCompanion> rows)
    {
        auto done = m_db->transaction([rows = std::move(rows)](SqlConnection &c) {
            for (const auto &row : rows)
                Tables::insertBill(c, row);
        });
        done.waitForFinished();
    }
    void insertEobs(std::vector<EobsLocalCompanion> rows)
    {
        auto done = m_db->transaction([rows = std::move(rows)](SqlConnection &c) {
            for (const auto &row : rows)
                Tables::insertEob(c, row);
        });
        done.waitForFinished();
    }
    // The table name is pasted into the SQL as is, so only fixed names should be passed. std::get
    // throws if the scalar comes back as anything other than qint64, and result() blocks until the
    // count arrives.
    qint64 count(const char *table)
    {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table));
        auto value = m_db->run([sql](SqlConnection &c) { return std::get<qint64>(c.scalar(sql)); });
        return value.result();
    }
    // Empties the findings table so that each timed run starts with no flags; it blocks until the
    // delete has finished.
    void clearFlags()
    {
        auto done = m_db->run([](SqlConnection &c) { c.exec(QStringLiteral("DELETE FROM flags_local")); });
        done.waitForFinished();
    }

private:
    // Declared first, so it is destroyed last: the database is closed before the temporary folder
    // is removed.
    QTemporaryDir m_dir;
    std::shared_ptr<MemoryCredentialStore> m_credentials;
    KeychainService m_keychain;
    std::shared_ptr<MemoryKeyValueStore> m_prefsStore;
    NotificationService m_notifications;
    std::unique_ptr<AppDatabase> m_db;
};

// Forty providers. The letter cycles A to Z and then repeats, so the number suffix keeps the names
// distinct: i = 1 gives "Clinic B Med Grp1", and i = 27 gives "Clinic B Med Grp27".
const QStringList kProviders = [] {
    QStringList list;
    for (int i = 0; i < 40; ++i)
        list.append(QStringLiteral("Clinic %1 Med Grp").arg(QChar(u'A' + i % 26)) + QString::number(i));
    return list;
}();

// ISO form, for example 2023-01-05.
QString dateText(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

// Each iteration builds a new service but does not clear the flags, so the counter shows the table
// as the last run left it.
void runWholeAudit(benchmark::State &state, BenchStore &store)
{
    for (auto _ : state) {
        AuditService service = store.service();
        QCoro::waitFor(service.runAudit({}));
    }
    state.counters["flags"] = static_cast<double>(store.count("flags_local"));
}

void BM_WholeAudit_10000BillsNoEobs(benchmark::State &state)
{
    BenchStore store;
    // A fixed seed keeps the generated bills identical from run to run.
    std::mt19937 rng(1);
    // Returns a value from 0 to n - 1.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<BillsLocalCompanion> rows;
    std::vector<std::tuple<QString, QString, qint64, QDate>> originals;
    const QDate start(2023, 1, 1);
    for (int i = 0; i < 10000; ++i) {
        QString description;
        QString provider;
        qint64 amount;
        QDate date;
        // Bills 19, 39, 59 and so on repeat an earlier one, which makes 500 of the 10,000. By i =
        // 19, nineteen originals exist, so originals is never empty here.
        if (i % 20 == 19) {
            // A repeat of an earlier bill, one or two days later.
            const auto &[d, p, a, when] = originals[pick(static_cast<int>(originals.size()))];
            description = d;
            provider = p;
            amount = a;
            // One or two days after the original.
            date = when.addDays(1 + pick(2));
        } else {
            description = QStringLiteral("Procedure %1 office visit").arg(i);
            provider = kProviders[pick(kProviders.size())];
            // 2000 plus a multiple of 125 up to 399: from 2,000 to 51,875 cents.
            amount = 2000 + pick(400) * 125;
            // A day within the two years from 2023-01-01.
            date = start.addDays(pick(730));
            originals.emplace_back(description, provider, amount, date);
        }
        BillsLocalCompanion row;
        row.visitDateFull = dateText(date);
        row.provider = provider;
        row.amountCents = amount;
        row.description = description;
        row.codes = QStringLiteral("99213, 80053");
        row.codeType = QStringLiteral("CPT");
        row.sourcePath = QStringLiteral("/vault/_BillingDocs/%1/bill-%2.pdf").arg(dateText(date)).arg(i);
        rows.push_back(std::move(row));
    }
    store.insertBills(std::move(rows));
    runWholeAudit(state, store);
}
BENCHMARK(BM_WholeAudit_10000BillsNoEobs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeAudit_2000BillsVs2000Eobs(benchmark::State &state)
{
    BenchStore store;
    // Its own seed, so this data set differs from the others but is fixed across runs.
    std::mt19937 rng(2);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const QDate start(2024, 1, 1);
    std::vector<BillsLocalCompanion> bills;
    for (int i = 0; i < 2000; ++i) {
        // Bills and EOBs share a 90-day window, so many of them fall on the same dates.
        const QDate date = start.addDays(pick(90));
        BillsLocalCompanion row;
        row.visitDateFull = dateText(date);
        row.provider = kProviders[pick(kProviders.size())];
        // From 2,000 to 101,975 cents in steps of 25, drawn in the same way as the EOB charges.
        row.amountCents = 2000 + pick(4000) * 25;
        row.description = QStringLiteral("Visit %1").arg(i);
        row.sourcePath = QStringLiteral("/vault/bill-%1.pdf").arg(i);
        bills.push_back(std::move(row));
    }
    std::vector<EobsLocalCompanion> eobs;
    for (int i = 0; i < 2000; ++i) {
        const QDate date = start.addDays(pick(90));
        EobsLocalCompanion row;
        row.visitDateFull = dateText(date);
        const QString provider = kProviders[pick(kProviders.size())];
        const qint64 cents = 2000 + pick(4000) * 25;
        // Only the even EOBs get structured JSON with a provider and a total; the odd ones carry
        // raw text alone.
        if (i % 2 == 0) {
            nlohmann::ordered_json doc;
            doc["provider"] = provider.toStdString();
            // The total is in dollars: 12300 cents become 123.0.
            doc["totalAmount"] = static_cast<double>(cents) / 100.0;
            row.structuredLinesJson = QString::fromStdString(doc.dump());
        }
        // Billed and plan-paid amounts are written in dollars with two decimals, plan paid being
        // half; 12300 cents give "Billed $123.00" and "Plan paid $61.50".
        row.rawText
            = QStringLiteral("EXPLANATION OF BENEFITS\nClaim 2024-%1\nPROVIDER: %2\nBilled $%3\nPlan paid $%4\n")
                  .arg(i)
                  .arg(provider)
                  .arg(QString::number(static_cast<double>(cents) / 100.0, 'f', 2))
                  .arg(QString::number(static_cast<double>(cents) / 200.0, 'f', 2));
        row.sourcePath = QStringLiteral("/vault/eob-%1.pdf").arg(i);
        eobs.push_back(std::move(row));
    }
    store.insertBills(std::move(bills));
    store.insertEobs(std::move(eobs));
    runWholeAudit(state, store);
}
BENCHMARK(BM_WholeAudit_2000BillsVs2000Eobs)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 bills against 10,000 EOBs over a year: every other bill has its own EOB (same provider
// and date, lines for its codes), the rest fall near EOBs of other bills or none.
void fillBillsAndEobs(BenchStore &store)
{
    // The fixed seed is shared by both audits that use this data, so they run over the same rows.
    std::mt19937 rng(4);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const QDate start(2024, 1, 1);
    const QStringList codePool {QStringLiteral("99213"), QStringLiteral("80053"), QStringLiteral("85025"),
        QStringLiteral("36415"), QStringLiteral("93000"), QStringLiteral("71046")};
    std::vector<BillsLocalCompanion> bills;
    std::vector<EobsLocalCompanion> eobs;
    for (int i = 0; i < 10000; ++i) {
        const QDate date = start.addDays(pick(365));
        const QString provider = kProviders[pick(kProviders.size())];
        // One code from the first three of the pool and one from the last three, so a bill's two
        // codes always differ.
        const QStringList codes {codePool[pick(3)], codePool[3 + pick(3)]};
        // Each service line is charged 5,000 to 14,975 cents, and the bill is twice that.
        const qint64 charge = 5000 + pick(400) * 25;
        BillsLocalCompanion bill;
        bill.visitDateFull = dateText(date);
        bill.provider = provider;
        bill.amountCents = 2 * charge;
        bill.codes = codes.join(QStringLiteral(", "));
        bill.codeType = QStringLiteral("CPT");
        bill.description = QStringLiteral("Visit %1").arg(i);
        // Every third bill is due in full. The others are due a fifth of each line, doubled: a
        // charge of 10000 gives 4000 due.
        bill.amountDueCents = i % 3 == 0 ? 2 * charge : 2 * (charge / 5);
        bill.sourcePath = QStringLiteral("/vault/bill-%1.pdf").arg(i);
        bills.push_back(std::move(bill));

        EobFields eob;
        // Even bills get an EOB with the same provider and date. Odd ones get a random provider
        // and date, which may or may not land on another bill.
        eob.provider = i % 2 == 0 ? provider : kProviders[pick(kProviders.size())];
        eob.payer = QStringLiteral("Acme Health Plan");
        eob.serviceDate = i % 2 == 0 ? date : start.addDays(pick(365));
        eob.amountBilledCents = 2 * charge;
        for (int k = 0; k < 2; ++k) {
            EobLine line;
            line.date = eob.serviceDate;
            line.code = codes[k];
            line.billedCents = charge;
            // Every 50th EOB pays nothing and leaves the whole charge to the patient. The rest
            // allow 80 %, pay 60 % and leave 20 % to the patient: 10000 gives 8000, 6000 and 2000,
            // in integer cents.
            line.allowedCents = i % 50 == 0 ? 0 : charge * 4 / 5;
            line.paidCents = i % 50 == 0 ? 0 : charge * 3 / 5;
            line.patientResponsibilityCents = i % 50 == 0 ? charge : charge / 5;
            eob.lines.append(line);
        }
        EobsLocalCompanion row;
        // serviceDate is set on both branches above, so the dereference always has a value.
        row.visitDateFull = dateText(*eob.serviceDate);
        row.structuredLinesJson = QString::fromStdString(eob.toJson().dump());
        row.rawText = QStringLiteral("EXPLANATION OF BENEFITS\nPROVIDER: %1\n").arg(*eob.provider);
        row.sourcePath = QStringLiteral("/vault/eob-%1.pdf").arg(i);
        eobs.push_back(std::move(row));
    }
    store.insertBills(std::move(bills));
    store.insertEobs(std::move(eobs));
}

void BM_WholeAudit_10000BillsVs10000Eobs(benchmark::State &state)
{
    BenchStore store;
    fillBillsAndEobs(store);
    runWholeAudit(state, store);
}
BENCHMARK(BM_WholeAudit_10000BillsVs10000Eobs)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same store through the four stages the audit ran before the line checks were added: the
// figure to compare the whole audit with.
void BM_OlderStagesOnly_10000BillsVs10000Eobs(benchmark::State &state)
{
    BenchStore store;
    fillBillsAndEobs(store);
    for (auto _ : state) {
        // Clearing the flags and building the service are kept out of the timing, so only the four
        // stages are measured, each from an empty findings table.
        state.PauseTiming();
        store.clearFlags();
        AuditService service = store.service();
        state.ResumeTiming();
        QCoro::waitFor(AuditServiceTestAccess::olderStages(service));
    }
    state.counters["flags"] = static_cast<double>(store.count("flags_local"));
}
BENCHMARK(BM_OlderStagesOnly_10000BillsVs10000Eobs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RulesStage_100000RulesOver10000Bills(benchmark::State &state)
{
    BenchStore store;
    std::mt19937 rng(3);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Codes range from 10000 to 14999, 5,000 values, so bills and rules share many codes.
    auto code = [&pick] { return QString::number(10000 + pick(5000)); };

    // 100,000 rules in two CSV files and one JSON file.
    const QString rulesDir = store.vault().getRulesDir();
    // Files 0 and 1 are pairs-0.csv and pairs-1.csv with 40,000 rows each, and file 2 is
    // pairs.json with 20,000: 100,000 rules in all.
    for (int f = 0; f < 3; ++f) {
        QFile file(
            QDir(rulesDir).filePath(f < 2 ? QStringLiteral("pairs-%1.csv").arg(f) : QStringLiteral("pairs.json")));
        // A failure ends the benchmark before any bills are inserted.
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the rule files");
            return;
        }
        const int n = f < 2 ? 40000 : 20000;
        if (f < 2) {
            // The description is quoted because it holds a comma. Ids run R-0-0, R-0-1, … and
            // R-1-0, …, so they are unique across both CSV files.
            QByteArray text = "code1,code2,description,id\n";
            for (int i = 0; i < n; ++i)
                text += QStringLiteral("%1,%2,\"Bundled, do not bill together\",R-%3-%4\n")
                            .arg(code(), code())
                            .arg(f)
                            .arg(i)
                            .toUtf8();
            // The file is closed when the QFile goes out of scope at the end of each pass.
            file.write(text);
        } else {
            nlohmann::ordered_json array = nlohmann::ordered_json::array();
            for (int i = 0; i < n; ++i)
                array.push_back({{"code1", code().toStdString()}, {"code2", code().toStdString()}});
            file.write(QByteArray::fromStdString(array.dump()));
        }
    }
    std::vector<BillsLocalCompanion> bills;
    for (int i = 0; i < 10000; ++i) {
        QStringList codes;
        // The count n is drawn once, when the loop starts, giving 3 to 6 codes per bill.
        for (int k = 0, n = 3 + pick(4); k < n; ++k)
            codes.append(code());
        BillsLocalCompanion row;
        // Every bill falls in February 2024, on days 01 to 28.
        row.visitDateFull = QStringLiteral("2024-02-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        row.codes = codes.join(QStringLiteral(", "));
        row.codeType = QStringLiteral("CPT");
        row.sourcePath = QStringLiteral("/vault/bill-%1.pdf").arg(i);
        bills.push_back(std::move(row));
    }
    store.insertBills(std::move(bills));

    for (auto _ : state) {
        state.PauseTiming();
        // As in the older-stages benchmark, the reset and the fresh service stay untimed, so only
        // _applyRules is measured.
        store.clearFlags();
        AuditService service = store.service();
        state.ResumeTiming();
        QCoro::waitFor(AuditServiceTestAccess::applyRules(service));
    }
    state.counters["flags"] = static_cast<double>(store.count("flags_local"));
}
BENCHMARK(BM_RulesStage_100000RulesOver10000Bills)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // As the program and the command-line tool start.
    LocalTimeRules::readOnce();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
