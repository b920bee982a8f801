// Renders every screen and state of the window in both themes into PNG files, for looking at.
// Runs only when TALLYWICK_SCREENSHOT_DIR names the output folder (scripts/screenshots sets it).
#include "ui_fixture.h"

#include "support/test_database.h"

#include "design_system/app_theme.h"
#include "services/app/onboarding_service.h"
#include "services/audit/audit_service.h"
#include "services/documents/file_item_service.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/home/dashboard_home.h"
#include "ui/notifications/app_notice.h"
#include "ui/notifications/notification_dropdown.h"
#include "ui/onboarding/slides_onboarding.h"
#include "ui/settings/settings_content.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/main_app.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/topbar.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Saves grabs of a window as dir/theme_name.png, so the light and dark runs of the same step sort
// next to each other.
class Shots {
public:
    Shots(QString dir, QString theme) : m_dir(std::move(dir)), m_theme(std::move(theme)) { }
    void take(QWidget &window, const QString &name, bool keepNotices = false)
    {
        // By default deletes every AppNotice first, so notices raised by earlier steps do not leak
        // into later pictures; keepNotices is for shots that show a notice.
        if (!keepNotices)
            qDeleteAll(window.findChildren<AppNotice *>());
        QTest::qWait(350); // let animations settle
        const QString path = m_dir + QLatin1Char('/') + m_theme + QLatin1Char('_') + name + QStringLiteral(".png");
        // A failed save fails the test and names the path.
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }

private:
    QString m_dir;
    QString m_theme;
};

// The ages run 30 s, 10 min, 3 h, 20 h, 3 d and 12 d before s.now. Groups go by calendar day, so
// with a real clock the 20 h one falls under Today or Yesterday depending on the time of day.
void pushSamples(UiServices &s)
{
    const QDateTime now = s.now;
    const struct {
        const char *id;
        const char *title;
        const char *message;
        NotificationPriority priority;
        qint64 secondsAgo;
    } samples[] = {
        {"a", "📤✔️ Upload & Parsing Complete", "File processed successfully", NotificationPriority::normal, 30},
        {"b", "Missing EOB detected", "No EOB found for City Clinic on 2024-03-01", NotificationPriority::high, 600},
        {"c", "Duplicate bill", "Same description within 3 days", NotificationPriority::normal, 3 * 3600},
        {"d", "Double charge found", "$120.00 charged twice", NotificationPriority::critical, 20 * 3600},
        {"e", "Audit complete", "5 flags found across 12 bills", NotificationPriority::low, 3 * 86400},
        {"f", "Summary exported", "AllDates__Summary.pdf", NotificationPriority::low, 12 * 86400},
    };
    for (const auto &n : samples) {
        s.notifications.push(AppNotification(QString::fromLatin1(n.id), QString::fromUtf8(n.title),
            QString::fromUtf8(n.message), NotificationChannel::audit, n.priority, now.addSecs(-n.secondsAgo)));
    }
}

void shootTheme(const QString &dir, bool dark)
{
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    Shots shots(dir, theme);
    // The dashboard's sections read the store: give them one of their own.
    TestDatabase database;
    // The store is in memory and the database is the test's own, so nothing on the machine is
    // touched.
    UiServices s(std::make_shared<MemoryKeyValueStore>(), &database.db());
    s.now = QDateTime::currentDateTime();
    if (dark)
        s.theme.toggleTheme();
    // Silent mode stays on until the toast shots. Per the silent-mode test, critical pushes such
    // as sample d still raise a toast in the meantime.
    s.notifications.toggleSilentMode();

    {
        // First run: loading page, then the slides.
        MainApp app(s.context);
        app.resize(1280, 820);
        // Taken before show, so it captures the window in its loading state.
        shots.take(app, QStringLiteral("00_loading"));
        app.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::onboarding; }, 2000));
        SlidesOnboarding *slides = app.slides()->slides();
        for (int i = 0; i < SlidesOnboarding::slides().size(); ++i) {
            shots.take(app, QStringLiteral("01_slide_%1").arg(i + 1));
            // Every slide is shot, but next is not pressed after the last one.
            if (i + 1 < SlidesOnboarding::slides().size())
                QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
        }
        app.resize(900, 560);
        shots.take(app, QStringLiteral("02_slide_6_compact"));
    }

    // Marks the first run as done in prefs, so the next MainApp goes straight to the dashboard.
    OnboardingService(s.prefs()).setFirstRunCompleted();
    MainApp app(s.context);
    app.resize(1280, 820);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::dashboard; }, 2000));
    DashboardScreen *dashboard = app.dashboard();
    shots.take(app, QStringLiteral("10_dashboard_welcome"));

    // Collapsed only for one shot, then expanded again so later pictures have the full sidebar.
    dashboard->sidebar()->collapse();
    shots.take(app, QStringLiteral("11_sidebar_collapsed"));
    dashboard->sidebar()->expand();

    dashboard->_handleRouteSelected(QStringLiteral("my_items"));
    QTest::keyClicks(dashboard->searchController(), QStringLiteral("clinic"));
    shots.take(app, QStringLiteral("12_my_items_search"));
    // Cleared so the query does not filter the sections shot after it.
    dashboard->searchController()->clear();
    dashboard->_handleRouteSelected(QStringLiteral("flags"));
    shots.take(app, QStringLiteral("13_flags"));
    dashboard->_handleRouteSelected(QStringLiteral("settings"));
    shots.take(app, QStringLiteral("14_settings"));
    // qobject_cast gives null if the current section is not the settings screen, and the assert
    // then stops the run.
    auto *settings = qobject_cast<SettingsScreenContent *>(dashboard->currentSection());
    ASSERT_TRUE(settings);
    settings->_resetRootFolder();
    shots.take(app, QStringLiteral("15_settings_notice"), true);
    // A preferences store that refuses the write: the failure, and the folder shown before.
    QTemporaryDir chosen;
    // The picker returns the temporary folder without a dialog; chosen lives until the function
    // ends, which outlasts every use.
    s.context.setFolderPicker([&](QWidget *) { return chosen.path(); });
    // Writes are refused only for this one shot and allowed again straight after it.
    s.store->setFailWrites(true);
    settings->_selectRootFolder();
    shots.take(app, QStringLiteral("15_settings_store_failed"), true);
    s.store->setFailWrites(false);
    settings->_replaySlides();
    shots.take(app, QStringLiteral("16_settings_replay_slides"));
    // The deletion is deferred; the short wait lets it run before the next route change.
    settings->replayPage()->deleteLater();
    QTest::qWait(50);

    dashboard->_handleRouteSelected(QStringLiteral("dashboard"));
    dashboard->topBar()->_showDropdownPanel();
    shots.take(app, QStringLiteral("20_panel_empty"));
    dashboard->topBar()->_hideDropdown();

    // 120 old low-priority pushes plus one high push give 121 unread, so the badge reads "99+"
    // and, per the bell test, the bell pulses.
    for (int i = 0; i < 120; ++i)
        s.notifications.push(
            makeNotification(QStringLiteral("bulk%1").arg(i), NotificationPriority::low, s.now.addDays(-30)));
    s.notifications.push(makeNotification(QStringLiteral("urgent"), NotificationPriority::high, s.now));
    shots.take(app, QStringLiteral("21_bell_99plus"));
    s.notifications.clearAll();
    pushSamples(s);
    dashboard->topBar()->_showDropdownPanel();
    // Pushed while the panel is open, so it shows as unread beside the read samples.
    s.notifications.push(AppNotification(QStringLiteral("new"), QStringLiteral("Audit started"),
        QStringLiteral("Checking 12 bills"), NotificationChannel::audit, NotificationPriority::normal, s.now));
    shots.take(app, QStringLiteral("22_panel_groups"));
    // The shot name says all groups end expanded; these two toggles are what unfold the two oldest
    // groups.
    dashboard->topBar()->dropdown()->toggleSection(QStringLiteral("Last 7 Days"));
    dashboard->topBar()->dropdown()->toggleSection(QStringLiteral("Older"));
    shots.take(app, QStringLiteral("23_panel_all_expanded"));
    dashboard->topBar()->_hideDropdown();

    s.notifications.clearAll();
    // The second toggle turns silent mode off again, so every priority raises a toast.
    s.notifications.toggleSilentMode();
    // A thousandfold scale keeps every toast on screen well past the 350 ms settle in take.
    s.context.setToastTimeScale(1000);
    const struct {
        NotificationPriority priority;
        bool persistent;
        const char *title;
    } toasts[] = {
        {NotificationPriority::low, false, "Low priority note"},
        {NotificationPriority::normal, false, "📤✔️ Upload & Parsing Complete"},
        {NotificationPriority::high, false, "⚠️ Missing EOB detected"},
        {NotificationPriority::critical, true, "Database error"},
    };
    int i = 0;
    for (const auto &t : toasts) {
        // Ids run toast0 to toast3. Only the critical one is persistent.
        s.notifications.push(AppNotification(QStringLiteral("toast%1").arg(i++), QString::fromUtf8(t.title),
            QStringLiteral("A short message explaining what happened."), NotificationChannel::system, t.priority, s.now,
            false, t.persistent));
    }
    shots.take(app, QStringLiteral("30_toasts"));
}

void addDocument(FileItemService &items, const QString &name, QDate service, std::optional<qint64> amount,
    std::optional<qint64> due, DocumentKind kind, const QDateTime &uploaded, bool notRead = false)
{
    // A document flagged notRead has no detected date and carries notRead = true. Amounts are in
    // cents: 24500 is $245.00.
    const ParsedFields parsed(ParsedFields::Fields {.provider = QStringLiteral("Riverside Clinic"),
        .codeType = QStringLiteral("CPT"),
        .codes = QStringLiteral("99213"),
        .amountCents = amount,
        .detectedDate = notRead ? std::nullopt : std::optional<QDateTime>(QDateTime(service, QTime(0, 0))),
        .description = QStringLiteral("Office visit"),
        .visitName = std::nullopt,
        .amountDueCents = due,
        .notRead = notRead ? std::optional<bool>(true) : std::nullopt,
        .userFields = std::nullopt,
        .serviceDateRead = std::nullopt});
    // An EOB gets no parsed fields at all; the path is made under /vault/ from the name.
    FileItem item(FileItem::Fields {.id = QString(),
        .name = name,
        .type = FileItem::kindForFileName(name),
        .path = QStringLiteral("/vault/") + name,
        .serviceDate = service,
        .uploadDate = uploaded,
        .views = 0,
        .rawText = QStringLiteral("text"),
        .parsed = kind == DocumentKind::Eob ? std::nullopt : std::optional<ParsedFields>(parsed),
        .batchId = std::nullopt,
        .batchFileIds = std::nullopt,
        .kind = kind});
    // Blocks until the asynchronous add has finished, so the next step sees the document.
    TestDatabase::await(items.addItem(item));
}

/// The home at the window's size, and the whole page for reviewing what lies below the fold.
void shootHome(Shots &shots, const QString &dir, const QString &theme, MainApp &app, const QString &name)
{
    DashboardScreen *dashboard = app.dashboard();
    dashboard->_handleRouteSelected(QStringLiteral("dashboard"));
    // Waits up to 10 s for the home and its summary, which fill in after the route change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->home() && dashboard->home()->summary(); }, 10000));
    shots.take(app, name);
    // The page above the home is grabbed whole, so content below the window's fold lands in the
    // _page.png file.
    QWidget *page = dashboard->home()->parentWidget();
    EXPECT_TRUE(
        page->grab().save(dir + QLatin1Char('/') + theme + QLatin1Char('_') + name + QStringLiteral("_page.png")));
}

void shootHomeStates(const QString &dir, bool dark)
{
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    Shots shots(dir, theme);
    TestDatabase database;
    UiServices s(std::make_shared<MemoryKeyValueStore>(), &database.db());
    // Points the root folder at the database's folder so the app reads the same place as the test.
    s.prefs().setRootDirOverride(database.root());
    // A fixed now keeps ages and groupings the same from run to run.
    s.now = QDateTime(QDate(2024, 4, 2), QTime(10, 0));
    if (dark)
        s.theme.toggleTheme();
    s.notifications.toggleSilentMode();
    OnboardingService(s.prefs()).setFirstRunCompleted();
    MainApp app(s.context);
    app.resize(1280, 820);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::dashboard; }, 2000));
    shootHome(shots, dir, theme, app, QStringLiteral("40_home_empty"));

    FileItemService &items = s.context.fileItems();
    const QDateTime uploaded(QDate(2024, 4, 1), QTime(9, 0));
    // Three bills uploaded a minute apart: a March statement with $245.00 charged and $98.00 due,
    // a lab invoice due in full, and a receipt that could not be read, with no amounts.
    addDocument(items, QStringLiteral("riverside-statement-march.pdf"), QDate(2024, 3, 4), 24500, 9800,
        DocumentKind::Bill, uploaded);
    addDocument(items, QStringLiteral("lab-invoice-0312.pdf"), QDate(2024, 3, 12), 18000, 18000, DocumentKind::Bill,
        uploaded.addSecs(60));
    addDocument(items, QStringLiteral("urgent-care-receipt.jpg"), QDate(2024, 3, 20), std::nullopt, std::nullopt,
        DocumentKind::Bill, uploaded.addSecs(120), true);
    // The EOB as the store keeps a read one: its patient share in the structured form.
    TestDatabase::await(database.db().run([uploaded](SqlConnection &c) {
        EobsLocalCompanion row;
        row.visitDateFull = QStringLiteral("2024-03-05");
        row.structuredLinesJson = QStringLiteral(
            R"({"provider":"Riverside Clinic","totalAmount":245.0,"lines":[],"payer":"Acme Health","patientResponsibility":4500})");
        row.sourcePath = QStringLiteral("/vault/acme-health-eob-march.pdf");
        row.importedAt = uploaded.addSecs(180);
        return Tables::insertEob(c, row);
    }));
    app.dashboard()->_loadItems();
    shootHome(shots, dir, theme, app, QStringLiteral("41_home_after_uploads"));

    // Runs the audit over the same database and notification store, then awaits it before the
    // third shot.
    AuditService audit(database.db(), s.notifications, LocalVaultService(s.prefs()));
    TestDatabase::await(audit.runAudit({}));
    shootHome(shots, dir, theme, app, QStringLiteral("42_home_after_audit"));
}

/// The findings view after an audit with the summary panel open, at the top and scrolled to the
/// bottom, on a small and a common window.
void shootFindings(const QString &dir, bool dark)
{
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    Shots shots(dir, theme);
    TestDatabase database;
    UiServices s(std::make_shared<MemoryKeyValueStore>(), &database.db());
    s.prefs().setRootDirOverride(database.root());
    s.now = QDateTime(QDate(2024, 4, 2), QTime(10, 0));
    if (dark)
        s.theme.toggleTheme();
    s.notifications.toggleSilentMode();
    OnboardingService(s.prefs()).setFirstRunCompleted();
    FileItemService &items = s.context.fileItems();
    const QDateTime uploaded(QDate(2024, 4, 1), QTime(9, 0));
    // Six statements five days apart from 4 March, each with a copy a day later carrying the same
    // amount and amount due; amounts step by $10.00 from $245.00.
    for (int i = 0; i < 6; ++i) {
        const QDate day = QDate(2024, 3, 4).addDays(i * 5);
        addDocument(items, QStringLiteral("statement-%1.pdf").arg(i + 1), day, 24500 + i * 1000, 9800,
            DocumentKind::Bill, uploaded.addSecs(i * 60));
        addDocument(items, QStringLiteral("statement-%1-copy.pdf").arg(i + 1), day.addDays(1), 24500 + i * 1000, 9800,
            DocumentKind::Bill, uploaded.addSecs(i * 60 + 30));
    }
    MainApp app(s.context);
    app.resize(1280, 820);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::dashboard; }, 2000));
    DashboardScreen *dashboard = app.dashboard();
    dashboard->_handleRouteSelected(QStringLiteral("flags"));
    auto *flags = qobject_cast<FlagsContentWidget *>(dashboard->currentSection());
    ASSERT_TRUE(flags);
    // 600000 ms keeps the summary panel open for ten minutes, longer than all the shots take.
    flags->setPanelAutoDismissMs(600000);
    // The spy is attached before the audit starts, so the finish signal cannot be missed.
    QSignalSpy finished(flags, &FlagsContentWidget::auditFinished);
    flags->_runAudit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 30000));
    QTest::qWait(2200); // tiles, chart and insights have entered
    for (const QSize size : {QSize(1280, 820), QSize(1024, 600), QSize(1100, 700)}) {
        app.resize(size);
        QTest::qWait(200);
        const QString name = QStringLiteral("50_findings_after_audit_%1x%2").arg(size.width()).arg(size.height());
        // Each size is shot at the top and at the bottom of the page.
        flags->page()->verticalScrollBar()->setValue(0);
        shots.take(app, name);
        flags->page()->verticalScrollBar()->setValue(flags->page()->verticalScrollBar()->maximum());
        shots.take(app, name + QStringLiteral("_scrolled"));
    }
}

TEST(Screenshots, FindingsAfterAnAuditInBothThemes)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    // Skipped without the folder, so ordinary test runs write nothing.
    if (dir.isEmpty())
        GTEST_SKIP() << "set TALLYWICK_SCREENSHOT_DIR to write the screenshots";
    QDir().mkpath(dir);
    shootFindings(dir, false);
    // Applies the light theme again after each run, so a dark run does not carry into the next run
    // or later tests.
    AppTheme::apply(false);
    shootFindings(dir, true);
    AppTheme::apply(false);
}

TEST(Screenshots, DashboardHomeInBothThemes)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TALLYWICK_SCREENSHOT_DIR to write the screenshots";
    QDir().mkpath(dir);
    shootHomeStates(dir, false);
    AppTheme::apply(false);
    shootHomeStates(dir, true);
    AppTheme::apply(false);
}

TEST(Screenshots, EveryScreenInBothThemes)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TALLYWICK_SCREENSHOT_DIR to write the screenshots";
    QDir().mkpath(dir);
    shootTheme(dir, false);
    AppTheme::apply(false);
    shootTheme(dir, true);
    AppTheme::apply(false);
}

} // namespace
