// The findings view with 10,000 flags in a real encrypted store: the first paint of the view
// (made, loaded, filtered and painted), one search keystroke until the list is painted again,
// and the process's resident memory with the view open.
#include "database/app_database.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/app/theme_service.h"
#include "services/audit/findings_controller.h"
#include "services/security/keychain_service.h"
#include "ui/findings/flag_list_view.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/shell/app_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <memory>

namespace {

// Total flags inserted. loaded() also waits until the view holds exactly this many.
constexpr int kFlags = 10000;
// Row i gets kTypes[i % 5], and details(i) switches on the same i % 5, so each of the five types
// gets 2,000 flags whose JSON shape matches the type.
const char *const kTypes[] = {"MISSING_EOB", "EOB_MISMATCH", "DUPLICATE", "DOUBLE_CHARGE", "UNBUNDLING_SUSPECT"};

// Builds the details JSON for flag i, with numbers taken from i. For i = 7 the case is 2
// (DUPLICATE), giving duplicateBillIds [7,8].
QString details(int i)
{
    switch (i % 5) {
    case 0:
        // The day is 1 + i % 28, padded to two digits, the amount is 100 + i % 900, and the
        // related file path includes i.
        return QStringLiteral(
            R"({"reason":"No EOB found within 3 days of the service date","provider":"Springfield )"
            R"(General Hospital","billDate":"2024-03-%1","amount":%2.0,"relatedFilePaths":["/v/b%3.pdf"]})")
            .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
            .arg(100 + i % 900)
            .arg(i);
    case 1:
        return QStringLiteral(R"({"reason":"Amount differs from the EOB","billAmount":%1.0,"eobAmounts":[%2.0,12.5],)"
                              R"("eobMatchStatus":"Doesn't Match","providerMismatch":false})")
            .arg(200 + i % 50)
            .arg(180 + i % 40);
    case 2:
        return QStringLiteral(
            R"({"reason":"Same description within 3 days","duplicateCount":2,"duplicateBillIds":[%1,%2]})")
            .arg(i)
            .arg(i + 1);
    case 3:
        return QStringLiteral(
            R"({"reason":"Same amount within 3 days","doubleChargeCount":2,"doubleChargeBillIds":[%1,%2]})")
            .arg(i)
            .arg(i + 2);
    // Covers i % 5 == 4. The rule id is NCCI- followed by i % 300, so ids repeat every 300 flags
    // of this type.
    default:
        return QStringLiteral(
            R"({"reason":"Codes that must not be billed together","ruleId":"NCCI-%1","code1":"99213",)"
            R"("code2":"36415","description":"Office visit with venipuncture","ruleSource":"ncci.csv",)"
            R"("billCodes":["99213","36415","80053"],"billCodeType":"CPT"})")
            .arg(i % 300);
    }
}

QCoro::Task<void> finished(QFuture<void> future)
{
    co_await future;
}

// Runs the event loop for up to 5 ms per pass until done holds or 60 s pass. A timeout returns
// quietly, so a stalled load shows up as a 60 s iteration, not as an error.
void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Members are built in declaration order: credentials before keychain, and kv before theme,
// notifications and context. Each of those gets its own PrefsService over the same kv, so all of
// them see one set of settings.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    KeychainService keychain {credentials};
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<MemoryKeyValueStore> kv = std::make_shared<MemoryKeyValueStore>();
    ThemeService theme {PrefsService(kv)};
    NotificationService notifications {PrefsService(kv)};
    AppContext context {theme, notifications, PrefsService(kv)};

    Fixture()
    {
        const QString root = dir.path();
        // The root override is stored before the controller is made, whose LocalVaultService reads
        // prefs over the same kv.
        PrefsService(kv).setRootDirOverride(root);
        db = std::make_unique<AppDatabase>(AppDatabaseOptions {{}, [root] { return root; }, &keychain});
        QFuture<void> filled = db->transaction([](SqlConnection &c) {
            for (int i = 0; i < kFlags; ++i) {
                FlagsLocalCompanion row;
                // Two flags per bill: flags 0 and 1 belong to bill 1, and flags 2 and 3 to bill 2.
                row.billId = qint64(1 + i / 2);
                row.flagType = QString::fromLatin1(kTypes[i % 5]);
                row.score = 0.5;
                row.detailsJson = details(i);
                // Creation times are 10 minutes apart.
                row.createdAt = QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 600);
                Tables::insertFlag(c, row);
            }
        });
        QCoro::waitFor(finished(filled));
        // findings is declared after context, so it is destroyed before the database and services
        // it holds.
        findings = std::make_unique<FindingsController>(db.get(), notifications, LocalVaultService(PrefsService(kv)));
    }
    std::unique_ptr<FindingsController> findings;
    // Built once, on the first call, before any timed loop starts.
    static Fixture &get()
    {
        static Fixture f;
        return f;
    }
};

/// The view in a 1280 x 860 window, loaded.
struct OpenView {
    // The window owns the layout and the view through parenting, so view is a non-owning pointer.
    QWidget window;
    FlagsContentWidget *view;
    explicit OpenView(Fixture &f)
    {
        auto *layout = new QVBoxLayout(&window);
        view = new FlagsContentWidget(f.context, *f.findings, &window);
        layout->addWidget(view);
        window.resize(1280, 860);
        window.show();
    }
    // Loaded means the view holds all 10,000 flags and the list shows at least one row.
    bool loaded() const { return view->allFlags().size() == size_t(kFlags) && view->flagList()->count() > 0; }
};

void BM_FirstPaint(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    for (auto _ : state) {
        // Built inside the loop, so creating, loading, filtering and painting are timed. The
        // destruction at the end of each iteration is timed too.
        OpenView open(f);
        waitUntil([&] { return open.loaded(); });
        // repaint paints synchronously, so the first paint falls inside the measured time.
        open.window.repaint();
        state.PauseTiming();
        open.window.hide();
        state.ResumeTiming();
    }
    state.counters["flags"] = kFlags;
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterKeystrokeToRepaint(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    OpenView open(f);
    waitUntil([&] { return open.loaded(); });
    open.window.repaint();
    // Forty iterations cycle these four texts ten times each. Going from eob back to eo widens the
    // filter again.
    const QStringList texts {QStringLiteral("e"), QStringLiteral("eo"), QStringLiteral("eob"), QStringLiteral("eo")};
    int i = 0;
    int shown = 0;
    for (auto _ : state) {
        bool applied = false;
        // Connected for this iteration only and disconnected after it, so applied reflects this
        // keystroke's filtering.
        auto connection = QObject::connect(open.view, &FlagsContentWidget::filtersApplied, [&] { applied = true; });
        open.view->searchField()->setText(texts[i++ % texts.size()]);
        waitUntil([&] { return applied; });
        open.window.repaint();
        QObject::disconnect(connection);
        // After 40 iterations the last text is texts[39 % 4], which is eo.
        shown = open.view->flagList()->count();
    }
    state.counters["shown"] = shown;
}
BENCHMARK(BM_FilterKeystrokeToRepaint)->Unit(benchmark::kMillisecond)->Iterations(40);

// Converts the VmRSS line, given in kB, to MB. Returns 0 when /proc/self/status cannot be read or
// has no such line.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void BM_ResidentMemoryWithViewOpen(benchmark::State &state)
{
    Fixture &f = Fixture::get();
    OpenView open(f);
    waitUntil([&] { return open.loaded(); });
    open.window.repaint();
    for (auto _ : state) {
        open.view->searchField()->setText(QStringLiteral("missing"));
        // Each iteration narrows the list with the search text and then clears it, waiting for
        // each list count, so memory is read after repeated filtering.
        waitUntil([&] { return open.view->flagList()->count() < kFlags; });
        open.window.repaint();
        open.view->searchField()->clear();
        waitUntil([&] { return open.view->flagList()->count() == kFlags; });
        open.window.repaint();
    }
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_ResidentMemoryWithViewOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the run needs no display. A value already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
