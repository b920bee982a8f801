// The sidebar's collapse and expand, the footer text's lag, and navigation; the top bar's search.
#include "ui/ui_fixture.h"

#include "base/debug_log.h"
#include "design_system/app_logo.h"
#include "design_system/app_theme.h"
#include "platform/slow_credential_store.h"
#include "services/app/walkthrough_steps.h"
#include "services/documents/file_item_service.h"
#include "support/test_database.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/topbar.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <chrono>

namespace {

// Finds the footer label by its object name; the callers dereference the result at once, so each
// test relies on the sidebar having built a child with that name.
QLabel *footerText(const Sidebar &sidebar)
{
    return sidebar.findChild<QLabel *>(QStringLiteral("sidebarFooterText"));
}

// Hosts a Sidebar opened on the "dashboard" route inside a plain top-level window. The window is
// the sidebar's Qt parent, so destroying the struct destroys both.
struct SidebarWindow {
    // The window member is declared before the pointer, so it is already constructed when its
    // address is passed here as the parent.
    SidebarWindow() : sidebar(new Sidebar(QStringLiteral("dashboard"), &window))
    {
        // A child's isVisible() stays false until its top-level window is shown. Waiting for
        // exposure lets width and visibility checks see a mapped, laid-out sidebar.
        window.resize(400, 700);
        window.show();
        // Uses EXPECT rather than ASSERT, so a window that never appears is recorded as a failure
        // while the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    Sidebar *sidebar;
};

TEST(SidebarTest, CollapseAndExpandAnimateTheWidthAndTheFooterTextLags)
{
    SidebarWindow w;
    Sidebar &sidebar = *w.sidebar;
    // The sidebar starts expanded, at its expanded width, with the footer text showing.
    EXPECT_EQ(sidebar.width(), Sidebar::kExpandedWidth);
    EXPECT_TRUE(footerText(sidebar)->isVisible());

    // The capture is installed before the click, so lines logged while collapsing are collected in
    // cap.
    DebugLog::Capture cap;
    QTest::mouseClick(sidebar.findChild<QToolButton *>(QStringLiteral("sidebarCollapseButton")), Qt::LeftButton);
    // The collapsed state, the hidden labels and the hidden footer all change in the click itself,
    // before the width animation has run; only the width is waited for.
    EXPECT_TRUE(sidebar.isCollapsed());
    EXPECT_FALSE(sidebar.showLabels());
    EXPECT_FALSE(footerText(sidebar)->isVisible());
    // This is checked before the wait below, so the width line must be logged when the collapse
    // starts, not when the animation ends.
    EXPECT_TRUE(cap.lines().contains(QStringLiteral("Sidebar width = 80")));
    // Waits up to 1000 ms for the animation to end. It is an ASSERT because the tooltip checks
    // after it assume the collapsed end state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.width() == Sidebar::kCollapsedWidth; }, 1000));
    // While collapsed, each nav item's tooltip holds its label, so the entries can still be named
    // with their text hidden.
    for (auto *item : sidebar.navItems())
        EXPECT_EQ(item->toolTip(), item->label());

    QTest::mouseClick(sidebar.findChild<QToolButton *>(QStringLiteral("sidebarExpandButton")), Qt::LeftButton);
    // isCollapsed flips at once on expand, but the labels wait for the lag timer.
    EXPECT_FALSE(sidebar.isCollapsed());
    // The text follows only after 50 ms.
    EXPECT_FALSE(sidebar.showLabels());
    EXPECT_FALSE(footerText(sidebar)->isVisible());
    // Once the lag has run, the labels and the footer text come back together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.showLabels(); }, 1000));
    EXPECT_TRUE(footerText(sidebar)->isVisible());
    // The width animation can still be running when the labels appear, so the final width is
    // awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.width() == Sidebar::kExpandedWidth; }, 1000));
    // Expanded items carry no tooltip, because their labels show.
    for (auto *item : sidebar.navItems())
        EXPECT_TRUE(item->toolTip().isEmpty());
}

// A collapse issued while the expand's label lag is pending must stop that lag; otherwise it would
// fire later and show the labels on a collapsed sidebar.
TEST(SidebarTest, CollapsingAgainWithinTheLagKeepsTheTextHidden)
{
    SidebarWindow w;
    Sidebar &sidebar = *w.sidebar;
    // These are direct calls with no event processing between them, so the lag started by expand()
    // is still pending when the second collapse() runs.
    sidebar.collapse();
    sidebar.expand();
    sidebar.collapse();
    // Waiting three lag periods gives a timer that was not stopped ample time to fire and show the
    // labels.
    QTest::qWait(Sidebar::kLabelLagMs * 3);
    EXPECT_TRUE(sidebar.isCollapsed());
    EXPECT_FALSE(sidebar.showLabels());
    EXPECT_FALSE(footerText(sidebar)->isVisible());
}

TEST(SidebarTest, LogoFallsBackToTheReceiptIconAndCarriesTheWalkthroughKey)
{
    SidebarWindow w;
    // Attaching the walkthrough key is also what gives the sidebar the object name checked next.
    EXPECT_TRUE(WalkthroughSteps::sidebarKey().isAttachedTo(w.sidebar));
    EXPECT_EQ(w.sidebar->objectName(), QStringLiteral("walkthrough_sidebar"));
    auto *logo = w.sidebar->findChild<QLabel *>(QStringLiteral("sidebarLogo"));
    ASSERT_TRUE(logo);
    // With no asset directory set, the logo is drawn from the fallback icon, which the label marks
    // with its "fallback" property.
    EXPECT_TRUE(logo->property("fallback").toBool());
    // Even the fallback leaves a non-empty pixmap.
    EXPECT_FALSE(logo->pixmap().isNull());
}

TEST(SidebarTest, ShipsTheLogoTintedInTheBrandColourOfEachTheme)
{
    // Points asset lookup at the build's assets, so the real logo loads instead of the fallback.
    // It is unset at the end so later tests see the fallback again.
    qputenv("TALLYWICK_ASSET_DIR", TALLYWICK_BUILD_ASSET_DIR);
    // The theme is applied before each SidebarWindow is built, so the logo is tinted with that
    // theme's colour when it is created.
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        SidebarWindow w;
        auto *logo = w.sidebar->findChild<QLabel *>(QStringLiteral("sidebarLogo"));
        ASSERT_TRUE(logo);
        EXPECT_FALSE(logo->property("fallback").toBool());
        const QImage image = logo->pixmap().toImage();
        ASSERT_FALSE(image.isNull());
        // Every drawn pixel of the mark is in the brand colour; its cut-outs stay see-through.
        const QColor brand = AppTheme::brand(dark);
        // Pixels that are only partly transparent, such as anti-aliased edges, are counted in
        // neither total and their colour is not checked.
        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255) {
                    ++opaque;
                    // The pixel coordinates are printed so a failure shows where an off-colour
                    // pixel sits.
                    EXPECT_EQ(c.rgb(), brand.rgb()) << x << "," << y;
                } else if (c.alpha() == 0) {
                    ++clear;
                }
            }
        }
        // Both counts must exceed a fifth of the area. For a 100 by 100 image each must pass 2000,
        // so an image that is nearly all filled or nearly all empty fails.
        EXPECT_GT(opaque, image.width() * image.height() / 5);
        EXPECT_GT(clear, image.width() * image.height() / 5);
    }
    // Restores the light theme so later tests in the process start from it.
    AppTheme::apply(false);
    // The window icon comes in every size the desktop asks for.
    const QList<QSize> sizes = AppLogo::applicationIcon().availableSizes();
    // Each listed square size must be offered by the application icon.
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    qunsetenv("TALLYWICK_ASSET_DIR");
}

/// The window's services over a store of its own.
struct DashboardServices {
    // Declared before ui, so the database exists when its db() is passed in, and it outlives ui
    // because members are destroyed in reverse order.
    TestDatabase database;
    // Each DashboardServices gets a fresh in-memory preferences store, so no state carries over
    // between tests.
    UiServices ui {std::make_shared<MemoryKeyValueStore>(), &database.db()};
};

TEST(DashboardFrameTest, BellAndThemeButtonKeepTheirPlaceOnEveryRouteAndSearchFillsTheRest)
{
    DashboardServices s;
    // One dashboard is reused across both sizes and all routes, so any drift from repeated route
    // changes would show.
    DashboardScreen dashboard(s.ui.context);
    // The narrow and a wide window: the search field must not leave free space anywhere.
    for (const QSize size : {QSize(1100, 760), QSize(1920, 1000)}) {
        // On the second pass this resizes the window that is already shown.
        showWindow(dashboard, size);
        TopBar *bar = dashboard.topBar();
        // These are declared inside the size loop, so each size records its own reference
        // positions from its first route.
        std::optional<QPoint> bellAt;
        std::optional<QPoint> themeAt;
        for (const char *route : {"dashboard", "my_items", "flags", "settings", "my_items", "dashboard"}) {
            // Calls the route handler directly rather than clicking a nav item.
            dashboard._handleRouteSelected(QString::fromLatin1(route));
            // Flushes the pending layout requests, so the top bar's geometry reflects the new
            // route before any position is read; without this the positions could be stale.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Maps both buttons to dashboard coordinates, so they are compared in one frame even
            // if the bar itself moves.
            const QPoint bell = bar->bell()->mapTo(&dashboard, QPoint(0, 0));
            const QPoint theme = bar->themeButton()->mapTo(&dashboard, QPoint(0, 0));
            // The first route of each size sets the reference positions and checks that the theme
            // button ends at the bar's right margin.
            if (!bellAt) {
                bellAt = bell;
                themeAt = theme;
                // At the top bar's right end.
                EXPECT_EQ(theme.x() + bar->themeButton()->width(),
                    bar->mapTo(&dashboard, QPoint(bar->width(), 0)).x() - bar->layout()->contentsMargins().right());
            }
            // Every later route must leave both buttons exactly where the first route put them.
            EXPECT_EQ(bell, *bellAt) << route << " at " << size.width();
            EXPECT_EQ(theme, *themeAt) << route << " at " << size.width();
            // my_items is the only route that shows the search field, so its span is checked only
            // there.
            if (QLatin1String(route) == QLatin1String("my_items")) {
                QLineEdit *search = dashboard.searchController();
                ASSERT_TRUE(search->isVisible());
                // The field starts at the bar's left content margin.
                EXPECT_EQ(search->x(), bar->layout()->contentsMargins().left()) << size.width();
                // QRect::right() is x plus width minus one, hence the +1. With, say, a field at 12
                // wide 800 (right 811) and spacing 8, the bell must sit at 820, leaving no free
                // space.
                EXPECT_EQ(search->geometry().right() + 1 + bar->layout()->spacing(), bar->bell()->x()) << size.width();
            }
        }
    }
}

TEST(DashboardFrameTest, NavigationReplacesTheSectionAndSearchShowsOnlyOnMyItems)
{
    DashboardServices s;
    DashboardScreen dashboard(s.ui.context);
    showWindow(dashboard);
    // The notification bell carries the walkthrough key for its step.
    EXPECT_TRUE(WalkthroughSteps::notificationBellKey().isAttachedTo(dashboard.topBar()->bell()));
    const struct {
        const char *route;
        const char *section;
        const char *heading;
        bool search;
    } cases[] = {
        {"my_items", "my_items", "My items", true},
        {"flags", "flags", "Findings", false},
        {"settings", "settings", nullptr, false},
        {"dashboard", "dashboard", "Dashboard", false},
    };
    // Each case clicks the nav item named "navItem_" plus the route, then checks the route, the
    // selection, the section, its heading and the search field.
    for (const auto &c : cases) {
        const QString route = QString::fromLatin1(c.route);
        auto *item = dashboard.findChild<NavItem *>(QStringLiteral("navItem_") + route);
        ASSERT_TRUE(item) << c.route;
        QTest::mouseClick(item, Qt::LeftButton);
        EXPECT_EQ(dashboard.currentRoute(), route);
        EXPECT_TRUE(item->isSelected());
        ASSERT_TRUE(dashboard.currentSection());
        EXPECT_EQ(dashboard.currentSection()->objectName(), QString::fromLatin1(c.section));
        // A null heading skips the heading check, which the settings case does.
        if (c.heading) {
            auto *heading = dashboard.currentSection()->findChild<QLabel *>(QStringLiteral("sectionHeading"));
            ASSERT_TRUE(heading) << c.route;
            EXPECT_EQ(heading->text(), QString::fromUtf8(c.heading));
        }
        EXPECT_EQ(dashboard.searchController()->isVisible(), c.search) << c.route;
    }
    // Tapping the entry already shown rebuilds the section and changes nothing else.
    QPointer<QWidget> before = dashboard.currentSection();
    QTest::mouseClick(dashboard.findChild<NavItem *>(QStringLiteral("navItem_dashboard")), Qt::LeftButton);
    EXPECT_EQ(dashboard.currentRoute(), QStringLiteral("dashboard"));
    EXPECT_NE(dashboard.currentSection(), before.data());
    // An unknown key shows My items.
    dashboard._handleRouteSelected(QStringLiteral("elsewhere"));
    EXPECT_EQ(dashboard.currentSection()->objectName(), QStringLiteral("my_items"));
}

TEST(DashboardFrameTest, SearchClearButtonFollowsTheText)
{
    DashboardServices s;
    DashboardScreen dashboard(s.ui.context);
    showWindow(dashboard);
    dashboard._handleRouteSelected(QStringLiteral("my_items"));
    QLineEdit *search = dashboard.searchController();
    // The clear button belongs to the top bar, not to the line edit.
    QToolButton *clear = dashboard.topBar()->clearButton();
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search"));
    // The button stays hidden while the field is empty.
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(search, QStringLiteral("clinic"));
    EXPECT_TRUE(clear->isVisible());
    // A click empties the field, and the button hides again in response.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
}

// A screen closed while its first loads still wait for the store (the key arrives late): the
// sections it built go with it, and the loads that finish afterwards touch nothing of it, also
// when the store and the services go before they finish.
TEST(DashboardFrameTest, ClosedDuringItsFirstLoadLeavesNothingBehind)
{
    // Runs the scenario twice: once keeping the store alive, and once destroying the services and
    // database before the loads end.
    for (const bool storeGoesToo : {false, true}) {
        SCOPED_TRACE(storeGoesToo ? "the store goes too" : "the store stays");
        constexpr auto keyDelay = std::chrono::milliseconds(300);
        // slowKeys is declared first in the loop body, so it outlives the database that holds its
        // address.
        KeychainService slowKeys(
            std::make_shared<SlowCredentialStore>(std::make_shared<MemoryCredentialStore>(), keyDelay));
        // Every read that needs the key waits keyDelay for it, so the first loads are still
        // pending while the dashboard is torn down.
        auto database = std::make_unique<TestDatabase>(AppDatabaseOptions {{}, {}, &slowKeys});
        auto services = std::make_unique<UiServices>(std::make_shared<MemoryKeyValueStore>(), &database->db());
        // Held in a unique_ptr so it can be destroyed at a chosen point, not at the end of the
        // scope.
        auto dashboard = std::make_unique<DashboardScreen>(services->context);
        showWindow(*dashboard);
        QList<QPointer<QWidget>> sections;
        // Each route change builds a new section that may start its own loads. Repeating my_items
        // and flags also leaves replaced sections behind to check.
        for (const char *route : {"my_items", "flags", "my_items", "flags", "settings"}) {
            dashboard->_handleRouteSelected(QString::fromLatin1(route));
            sections.append(dashboard->currentSection());
        }
        // Destroys the dashboard while every load still waits for the key.
        dashboard.reset();
        for (const QPointer<QWidget> &section : sections)
            EXPECT_FALSE(section) << qPrintable(section ? section->objectName() : QString());
        if (storeGoesToo) {
            // The services go before the database because they hold a pointer to its db().
            services.reset();
            database.reset();
        }
        // The key arrives and every waiting load ends.
        QTest::qWait(int(keyDelay.count()) * 3);
        if (!storeGoesToo) {
            // The store still answers its owner.
            EXPECT_TRUE(TestDatabase::await(services->context.fileItems().searchItems(QString())).isEmpty());
        }
    }
}

} // namespace
