// The sidebar's collapse and expand, the footer text's lag, and navigation; the top bar's search.
#include "ui_fixture.h"

#include "base/debug_log.h"
#include "services/walkthrough_steps.h"
#include "ui/dashboard_screen.h"
#include "ui/widgets/sidebar.h"
#include "ui/widgets/topbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Finds the footer label by object name; callers dereference it without checking, so the sidebar
// must always build it.
QLabel *footerText(const Sidebar &sidebar)
{
    return sidebar.findChild<QLabel *>(QStringLiteral("sidebarFooterText"));
}

// Puts a Sidebar on the "dashboard" route into its own top-level window; the window is declared
// first, so it exists before it becomes the sidebar's parent and owns it.
struct SidebarWindow {
    SidebarWindow() : sidebar(new Sidebar(QStringLiteral("dashboard"), &window))
    {
        // The window must be shown and exposed before child visibility and width mean anything.
        window.resize(400, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    Sidebar *sidebar;
};

TEST(SidebarTest, CollapseAndExpandAnimateTheWidthAndTheFooterTextLags)
{
    SidebarWindow w;
    Sidebar &sidebar = *w.sidebar;
    EXPECT_EQ(sidebar.width(), Sidebar::kExpandedWidth);
    EXPECT_TRUE(footerText(sidebar)->isVisible());

    DebugLog::Capture cap;
    // The click changes the collapsed state, the labels and the footer at once; only the width
    // animates.
    QTest::mouseClick(sidebar.findChild<QToolButton *>(QStringLiteral("sidebarCollapseButton")), Qt::LeftButton);
    EXPECT_TRUE(sidebar.isCollapsed());
    EXPECT_FALSE(sidebar.showLabels());
    EXPECT_FALSE(footerText(sidebar)->isVisible());
    // Checked before the wait, so the width line is logged when the collapse begins.
    EXPECT_TRUE(cap.lines().contains(QStringLiteral("Sidebar width = 80")));
    // ASSERT, since the tooltip checks assume the animation has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.width() == Sidebar::kCollapsedWidth; }, 1000));
    // Collapsed items expose their label as a tooltip.
    for (auto *item : sidebar.navItems())
        EXPECT_EQ(item->toolTip(), item->label());

    QTest::mouseClick(sidebar.findChild<QToolButton *>(QStringLiteral("sidebarExpandButton")), Qt::LeftButton);
    // The state flips immediately, while the labels wait for the lag timer.
    EXPECT_FALSE(sidebar.isCollapsed());
    // The text follows only after 50 ms.
    EXPECT_FALSE(sidebar.showLabels());
    EXPECT_FALSE(footerText(sidebar)->isVisible());
    // The footer text reappears together with the labels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.showLabels(); }, 1000));
    EXPECT_TRUE(footerText(sidebar)->isVisible());
    // The width is awaited separately, because it can still be animating after the labels show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.width() == Sidebar::kExpandedWidth; }, 1000));
    for (auto *item : sidebar.navItems())
        EXPECT_TRUE(item->toolTip().isEmpty());
}

TEST(SidebarTest, CollapsingAgainWithinTheLagKeepsTheTextHidden)
{
    SidebarWindow w;
    Sidebar &sidebar = *w.sidebar;
    // Direct calls with no event processing between them, so the expand's lag timer is still
    // pending at the second collapse.
    sidebar.collapse();
    sidebar.expand();
    sidebar.collapse();
    // Three lag periods are long enough for a timer that was not cancelled to have fired.
    QTest::qWait(Sidebar::kLabelLagMs * 3);
    EXPECT_TRUE(sidebar.isCollapsed());
    EXPECT_FALSE(sidebar.showLabels());
    EXPECT_FALSE(footerText(sidebar)->isVisible());
}

TEST(SidebarTest, LogoFallsBackToTheReceiptIconAndCarriesTheWalkthroughKey)
{
    SidebarWindow w;
    // The walkthrough key is attached, and it also sets the object name checked next.
    EXPECT_TRUE(WalkthroughSteps::sidebarKey().isAttachedTo(w.sidebar));
    EXPECT_EQ(w.sidebar->objectName(), QStringLiteral("walkthrough_sidebar"));
    auto *logo = w.sidebar->findChild<QLabel *>(QStringLiteral("sidebarLogo"));
    ASSERT_TRUE(logo);
    // With no assets available, the logo is the fallback icon, marked by the "fallback" property.
    EXPECT_TRUE(logo->property("fallback").toBool());
    EXPECT_FALSE(logo->pixmap().isNull());
}

TEST(DashboardFrameTest, NavigationReplacesTheSectionAndSearchShowsOnlyOnMyItems)
{
    // Default UiServices: an in-memory preferences store and no database.
    UiServices s;
    DashboardScreen dashboard(s.context);
    showWindow(dashboard);
    EXPECT_TRUE(WalkthroughSteps::notificationBellKey().isAttachedTo(dashboard.topBar()->bell()));
    const struct {
        const char *route;
        const char *section;
        const char *heading;
        bool search;
    } cases[] = {
        {"my_items", "my_items", "My items", true},
        {"flags", "flags", "Flags & Summaries", false},
        {"settings", "settings", nullptr, false},
        {"dashboard", "dashboard", "Dashboard", false},
    };
    for (const auto &c : cases) {
        const QString route = QString::fromLatin1(c.route);
        // The nav item is looked up by both type and the name "navItem_" plus the route.
        auto *item = dashboard.findChild<_NavItemStateful *>(QStringLiteral("navItem_") + route);
        ASSERT_TRUE(item) << c.route;
        QTest::mouseClick(item, Qt::LeftButton);
        EXPECT_EQ(dashboard.currentRoute(), route);
        EXPECT_TRUE(item->isSelected());
        ASSERT_TRUE(dashboard.currentSection());
        EXPECT_EQ(dashboard.currentSection()->objectName(), QString::fromLatin1(c.section));
        // Settings has a null heading, so its heading is not checked.
        if (c.heading) {
            auto *heading = dashboard.currentSection()->findChild<QLabel *>(QStringLiteral("sectionHeading"));
            ASSERT_TRUE(heading) << c.route;
            EXPECT_EQ(heading->text(), QString::fromUtf8(c.heading));
        }
        // Only my_items shows the search field.
        EXPECT_EQ(dashboard.searchController()->isVisible(), c.search) << c.route;
    }
    // Tapping the entry already shown rebuilds the section and changes nothing else.
    QPointer<QWidget> before = dashboard.currentSection();
    QTest::mouseClick(dashboard.findChild<_NavItemStateful *>(QStringLiteral("navItem_dashboard")), Qt::LeftButton);
    EXPECT_EQ(dashboard.currentRoute(), QStringLiteral("dashboard"));
    // The QPointer is null if the old section was deleted, so this holds whether it was deleted or
    // replaced.
    EXPECT_NE(dashboard.currentSection(), before.data());
    // An unknown key shows My items.
    dashboard._handleRouteSelected(QStringLiteral("elsewhere"));
    // The unknown key "elsewhere" falls back to the My items section.
    EXPECT_EQ(dashboard.currentSection()->objectName(), QStringLiteral("my_items"));
}

TEST(DashboardFrameTest, SearchClearButtonFollowsTheText)
{
    UiServices s;
    DashboardScreen dashboard(s.context);
    showWindow(dashboard);
    dashboard._handleRouteSelected(QStringLiteral("my_items"));
    QLineEdit *search = dashboard.searchController();
    QToolButton *clear = dashboard.topBar()->clearButton();
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search"));
    // The clear button is hidden while the search text is empty.
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(search, QStringLiteral("clinic"));
    EXPECT_TRUE(clear->isVisible());
    // Clicking clear empties the field, and the button hides again.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
}

} // namespace
