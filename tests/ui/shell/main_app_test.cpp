// The window's root: loading page, first-run slides, dashboard, and the stored theme.
#include "ui/ui_fixture.h"

#include "base/debug_log.h"
#include "design_system/app_theme.h"
#include "services/app/onboarding_service.h"
#include "ui/onboarding/slides_onboarding.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/main_app.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/topbar.h"

#include <QApplication>
#include <QPushButton>

namespace {

// Because the ASSERT sits inside a void helper, a timeout returns only from the helper. The
// calling test goes on with a recorded failure.
void waitForState(const MainApp &app, MainApp::State state)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == state; }, 3000));
}

TEST(MainAppTest, FirstRunShowsSlidesAndGetStartedOpensTheDashboardWithoutRestart)
{
    UiServices s;
    // The capture collects debug log lines for as long as it lives, including those written during
    // start-up.
    DebugLog::Capture cap;
    MainApp app(s.context);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Tallywick"));
    // Before the window is shown, the app is still in its loading state.
    EXPECT_EQ(app.state(), MainApp::State::loading);
    showWindow(app);
    waitForState(app, MainApp::State::onboarding);
    EXPECT_TRUE(cap.lines().contains(QStringLiteral("🔍 Onboarding completed: false")));
    EXPECT_TRUE(cap.lines().contains(QStringLiteral("🔍 Onboarding not completed, will show onboarding screen first")));

    SlidesOnboarding *slides = app.slides()->slides();
    ASSERT_TRUE(slides->isVisible());
    // The loop clicks size minus one times and checks "Next" before each click, ending on the last
    // slide.
    for (int i = 0; i < SlidesOnboarding::slides().size() - 1; ++i) {
        EXPECT_EQ(slides->nextButton()->text(), QStringLiteral("Next"));
        QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
    }
    // The last index is 5, so this test expects six slides.
    EXPECT_EQ(slides->currentIndex(), 5);
    EXPECT_EQ(slides->nextButton()->text(), QStringLiteral("Get Started"));
    QTest::mouseClick(slides->nextButton(), Qt::LeftButton);

    waitForState(app, MainApp::State::dashboard);
    ASSERT_TRUE(app.dashboard());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.dashboard()->isVisible(); }, 1000));
    // Get Started records the first run as complete without a restart.
    EXPECT_EQ(OnboardingService(s.prefs()).isFirstRunCompleted(), true);
    // The first dashboard visit after the slides records the walkthrough as done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OnboardingService(s.prefs()).isWalkthroughCompleted(); }, 1000));
}

TEST(MainAppTest, LaterRunGoesStraightToTheDashboard)
{
    UiServices s;
    // With the first-run flag already stored, the app skips the slides entirely.
    OnboardingService(s.prefs()).setFirstRunCompleted();
    MainApp app(s.context);
    showWindow(app);
    waitForState(app, MainApp::State::dashboard);
    // The slides wrapper is never built on a later run.
    EXPECT_EQ(app.slides(), nullptr);
    EXPECT_EQ(app.dashboard()->currentRoute(), QStringLiteral("dashboard"));
    ASSERT_TRUE(app.dashboard()->currentSection());
    EXPECT_EQ(app.dashboard()->currentSection()->objectName(), QStringLiteral("dashboard"));
}

TEST(MainAppTest, ThemeToggleIsStoredAndInForceOnTheNextStart)
{
    // One store is shared by both UiServices, so the second start reads what the first one saved.
    auto store = std::make_shared<MemoryKeyValueStore>();
    {
        UiServices s(store);
        OnboardingService(s.prefs()).setFirstRunCompleted();
        MainApp app(s.context);
        showWindow(app);
        waitForState(app, MainApp::State::dashboard);
        EXPECT_FALSE(AppTheme::isDark());
        ThemeToggleButton *button = app.dashboard()->topBar()->themeButton();
        // The click switches to dark at once and stores it; the animated transition and the
        // turning button are still running afterwards.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(s.theme.isDarkMode());
        EXPECT_EQ(s.prefs().getBool(ThemeService::kIsDarkModeKey), std::optional<bool>(true));
        EXPECT_TRUE(AppTheme::isDark());
        EXPECT_TRUE(app.isThemeTransitionRunning());
        EXPECT_TRUE(button->isTurning());
        // The transition is allowed to finish before the first window is destroyed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app.isThemeTransitionRunning(); }, 1000));
    }
    // Next start: the light theme of an earlier window must not linger.
    AppTheme::apply(false);
    UiServices next(store);
    EXPECT_TRUE(next.theme.isDarkMode());
    MainApp app(next.context);
    // In force before anything is painted, already on the loading page.
    EXPECT_TRUE(AppTheme::isDark());
    // The dark palette is already in the application palette after construction, before the window
    // is shown.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(AppPalette::pageBlack));
    showWindow(app);
    waitForState(app, MainApp::State::dashboard);
    const QImage frame = app.grab().toImage();
    // The content area's background is the dark page colour.
    EXPECT_EQ(frame.pixelColor(frame.width() - 40, frame.height() - 40), QColor::fromRgba(AppPalette::pageBlack));
    // The light theme is restored so later tests do not start dark.
    AppTheme::apply(false);
}

TEST(SlidesOnboardingTest, BackIsAbsentOnTheFirstSlideAndKeepsItsPlace)
{
    UiServices s;
    int completions = 0;
    // The callback counts completions. No completion may happen while paging back and forth.
    SlidesOnboardingWrapper wrapper(s.context, [&] { ++completions; });
    showWindow(wrapper, {900, 760});
    SlidesOnboarding *slides = wrapper.slides();
    EXPECT_FALSE(slides->backButton()->isVisible());
    const QRect nextBefore = slides->nextButton()->geometry();
    QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(slides->backButton()->isVisible());
    // Next keeps its geometry when Back appears, so the buttons do not shift.
    EXPECT_EQ(slides->nextButton()->geometry(), nextBefore);
    QTest::mouseClick(slides->backButton(), Qt::LeftButton);
    EXPECT_EQ(slides->currentIndex(), 0);
    EXPECT_FALSE(slides->backButton()->isVisible());
    // Back on the first slide does nothing.
    slides->_previousPage();
    EXPECT_EQ(slides->currentIndex(), 0);
    EXPECT_EQ(completions, 0);
    // At 900 by 760 the slides use their full layout.
    EXPECT_FALSE(slides->isCompact());
}

TEST(SlidesOnboardingTest, SwipingToTheLastSlideThenGetStartedCompletes)
{
    UiServices s;
    int completions = 0;
    SlidesOnboarding slides(s.context, [&] { ++completions; });
    // At 800 by 560 the slides switch to their compact layout.
    showWindow(slides, {800, 560});
    EXPECT_TRUE(slides.isCompact());
    QWidget *viewport = slides.findChild<QWidget *>(QStringLiteral("slidesViewport"));
    ASSERT_TRUE(viewport);
    const int y = viewport->height() / 2;
    for (int i = 0; i < 5; ++i) {
        // Each swipe presses near the right edge, drags through the middle to near the left edge
        // and releases, moving one slide forward.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 20, y));
        QTest::mouseMove(viewport, QPoint(viewport->width() / 2, y));
        QTest::mouseMove(viewport, QPoint(20, y));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, y));
        // Each page change must finish before the next swipe starts. Five swipes reach index 5.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !slides.isPaging(); }, 1000));
    }
    EXPECT_EQ(slides.currentIndex(), 5);
    EXPECT_EQ(slides.nextButton()->text(), QStringLiteral("Get Started"));
    QTest::mouseClick(slides.nextButton(), Qt::LeftButton);
    // A single click on Get Started calls the completion once and stores the first-run flag.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(OnboardingService(s.prefs()).isFirstRunCompleted());
}

} // namespace
