// Renders every screen and state of the window in both themes into PNG files, for looking at.
// Runs only when TALLYWICK_SCREENSHOT_DIR names the output folder (scripts/screenshots sets it).
#include "ui_fixture.h"

#include "support/test_database.h"

#include "design_system/app_theme.h"
#include "services/onboarding_service.h"
#include "ui/dashboard_screen.h"
#include "ui/main_app.h"
#include "ui/onboarding/slides_onboarding.h"
#include "ui/widgets/app_notice.h"
#include "ui/widgets/notification_dropdown.h"
#include "ui/widgets/settings_content.h"
#include "ui/widgets/sidebar.h"
#include "ui/widgets/topbar.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class Shots {
public:
    Shots(QString dir, QString theme) : m_dir(std::move(dir)), m_theme(std::move(theme)) {}
    void take(QWidget &window, const QString &name, bool keepNotices = false)
    {
        if (!keepNotices)
            qDeleteAll(window.findChildren<AppNotice *>());
        QTest::qWait(350); // let animations settle
        const QString path = m_dir + QLatin1Char('/') + m_theme + QLatin1Char('_') + name + QStringLiteral(".png");
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }

private:
    QString m_dir;
    QString m_theme;
};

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
                                             QString::fromUtf8(n.message), NotificationChannel::audit, n.priority,
                                             now.addSecs(-n.secondsAgo)));
    }
}

void shootTheme(const QString &dir, bool dark)
{
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    Shots shots(dir, theme);
    // The dashboard's sections read the store: give them one of their own.
    TestDatabase database;
    UiServices s(std::make_shared<MemoryKeyValueStore>(), &database.db());
    s.now = QDateTime::currentDateTime();
    if (dark)
        s.theme.toggleTheme();
    s.notifications.toggleSilentMode();

    {
        // First run: loading page, then the slides.
        MainApp app(s.context);
        app.resize(1280, 820);
        shots.take(app, QStringLiteral("00_loading"));
        app.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::onboarding; }, 2000));
        SlidesOnboarding *slides = app.slides()->slides();
        for (int i = 0; i < SlidesOnboarding::slides().size(); ++i) {
            shots.take(app, QStringLiteral("01_slide_%1").arg(i + 1));
            if (i + 1 < SlidesOnboarding::slides().size())
                QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
        }
        app.resize(900, 560);
        shots.take(app, QStringLiteral("02_slide_6_compact"));
    }

    OnboardingService(s.prefs()).setFirstRunCompleted();
    MainApp app(s.context);
    app.resize(1280, 820);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::dashboard; }, 2000));
    DashboardScreen *dashboard = app.dashboard();
    shots.take(app, QStringLiteral("10_dashboard_welcome"));

    dashboard->sidebar()->collapse();
    shots.take(app, QStringLiteral("11_sidebar_collapsed"));
    dashboard->sidebar()->expand();

    dashboard->_handleRouteSelected(QStringLiteral("my_items"));
    QTest::keyClicks(dashboard->searchController(), QStringLiteral("clinic"));
    shots.take(app, QStringLiteral("12_my_items_search"));
    dashboard->searchController()->clear();
    dashboard->_handleRouteSelected(QStringLiteral("flags"));
    shots.take(app, QStringLiteral("13_flags"));
    dashboard->_handleRouteSelected(QStringLiteral("settings"));
    shots.take(app, QStringLiteral("14_settings"));
    auto *settings = qobject_cast<SettingsScreenContent *>(dashboard->currentSection());
    ASSERT_TRUE(settings);
    settings->_resetRootFolder();
    shots.take(app, QStringLiteral("15_settings_notice"), true);
    // A preferences store that refuses the write: the failure, and the folder shown before.
    QTemporaryDir chosen;
    s.context.setFolderPicker([&](QWidget *) { return chosen.path(); });
    s.store->setFailWrites(true);
    settings->_selectRootFolder();
    shots.take(app, QStringLiteral("15_settings_store_failed"), true);
    s.store->setFailWrites(false);
    settings->_replaySlides();
    shots.take(app, QStringLiteral("16_settings_replay_slides"));
    settings->replayPage()->deleteLater();
    QTest::qWait(50);

    dashboard->_handleRouteSelected(QStringLiteral("dashboard"));
    dashboard->topBar()->_showDropdownPanel();
    shots.take(app, QStringLiteral("20_panel_empty"));
    dashboard->topBar()->_hideDropdown();

    for (int i = 0; i < 120; ++i)
        s.notifications.push(makeNotification(QStringLiteral("bulk%1").arg(i), NotificationPriority::low,
                                              s.now.addDays(-30)));
    s.notifications.push(makeNotification(QStringLiteral("urgent"), NotificationPriority::high, s.now));
    shots.take(app, QStringLiteral("21_bell_99plus"));
    s.notifications.clearAll();
    pushSamples(s);
    dashboard->topBar()->_showDropdownPanel();
    s.notifications.push(AppNotification(QStringLiteral("new"), QStringLiteral("Audit started"),
                                         QStringLiteral("Checking 12 bills"), NotificationChannel::audit,
                                         NotificationPriority::normal, s.now));
    shots.take(app, QStringLiteral("22_panel_groups"));
    dashboard->topBar()->dropdown()->toggleSection(QStringLiteral("Last 7 Days"));
    dashboard->topBar()->dropdown()->toggleSection(QStringLiteral("Older"));
    shots.take(app, QStringLiteral("23_panel_all_expanded"));
    dashboard->topBar()->_hideDropdown();

    s.notifications.clearAll();
    s.notifications.toggleSilentMode();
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
        s.notifications.push(AppNotification(QStringLiteral("toast%1").arg(i++), QString::fromUtf8(t.title),
                                             QStringLiteral("A short message explaining what happened."),
                                             NotificationChannel::system, t.priority, s.now, false, t.persistent));
    }
    shots.take(app, QStringLiteral("30_toasts"));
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
