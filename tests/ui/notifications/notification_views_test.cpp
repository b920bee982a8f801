// The bell, the notification panel and the toasts, driven through the real top bar and overlay.
#include "ui/ui_fixture.h"

#include "ui/notifications/notification_dropdown.h"
#include "ui/notifications/notification_toast.h"
#include "ui/shell/topbar.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

/// A top bar over a window-sized page, as on the dashboard.
struct BarWindow {
    // The bar is created as a child of window before the layout exists; the layout then adopts it
    // at the top. The window owns and deletes it, so bar is never freed by hand.
    explicit BarWindow(AppContext &context) : bar(new TopBar(context, false, false, &window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        // The stretch takes all spare height, so the bar keeps its own height at the top and the
        // rest of the window stands in for the page under it.
        layout->addStretch(1);
    }
    // Must stay declared before bar: members are built in declaration order, and bar's initialiser
    // already passes &window.
    QWidget window;
    TopBar *bar;
};

// Pushes count low-priority notifications with ids "0", "1", … all stamped s.now; a count of 0
// pushes nothing, which gives the empty-badge case.
void pushMany(UiServices &s, int count)
{
    for (int i = 0; i < count; ++i)
        s.notifications.push(makeNotification(QString::number(i), NotificationPriority::low, s.now));
}

// An empty string, not "0", means no badge. From 100 up the text stays "99+". Each case builds its
// own UiServices and window, so unread counts never carry over from the case before.
TEST(NotificationBellTest, BadgeShowsTheCountUpTo99ThenCaps)
{
    const struct {
        int unread;
        const char *badge;
    } cases[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
    for (const auto &c : cases) {
        UiServices s;
        s.notifications.toggleSilentMode();
        BarWindow w(s.context);
        // Pushes come after the bar exists, so the badge has to follow the store live. The pulse
        // test below pushes one notification before the bar is built, covering the other order.
        pushMany(s, c.unread);
        EXPECT_EQ(w.bar->bell()->badgeText(), QString::fromLatin1(c.badge)) << c.unread;
    }
}

// Normal priority alone does not pulse, high does, and reading the high one stops it even though
// the normal one is still unread.
TEST(NotificationBellTest, PulsesOnlyWhileAnUrgentNotificationIsUnread)
{
    UiServices s;
    s.notifications.toggleSilentMode();
    s.notifications.push(makeNotification(QStringLiteral("n"), NotificationPriority::normal, s.now));
    BarWindow w(s.context);
    EXPECT_FALSE(w.bar->bell()->isPulsing());
    s.notifications.push(makeNotification(QStringLiteral("h"), NotificationPriority::high, s.now));
    EXPECT_TRUE(w.bar->bell()->isPulsing());
    s.notifications.markAsRead(QStringLiteral("h"));
    EXPECT_FALSE(w.bar->bell()->isPulsing());
    // Stopping mid-cycle must put the icon back to its exact resting size rather than leave it at
    // the last animated scale.
    EXPECT_DOUBLE_EQ(w.bar->bell()->iconScale(), 1.0);
}

// One cycle is 2000 ms: the scale rises from 1.0 to 1.15 at 1000 ms and falls back by 2000 ms. The
// curve is symmetric about the peak, and each half is slow at both ends.
TEST(NotificationBellTest, PulseEasesInAndOutOnTheWayUpAndOnTheWayDown)
{
    UiServices s;
    s.notifications.toggleSilentMode();
    BarWindow w(s.context);
    s.notifications.push(makeNotification(QStringLiteral("h"), NotificationPriority::critical, s.now));
    NotificationBell *bell = w.bar->bell();
    // Takes the first QVariantAnimation child of the bell as the pulse; the duration check below
    // guards against picking up some other animation.
    auto *pulse = bell->findChild<QVariantAnimation *>();
    ASSERT_TRUE(pulse);
    ASSERT_TRUE(bell->isPulsing());
    EXPECT_EQ(pulse->duration(), 2000);
    // Setting the animation's time directly drives the scale with no waiting on the clock; the
    // result is read back through iconScale.
    auto scaleAt = [&](int ms) {
        pulse->setCurrentTime(ms);
        return bell->iconScale();
    };
    EXPECT_NEAR(scaleAt(0), 1.0, 1e-9);
    // Worked numbers: the peak adds 0.15, so at 500 ms, half way up, the scale is 1.0 + 0.075 =
    // 1.075, and the same at 1500 ms on the way down.
    EXPECT_NEAR(scaleAt(1000), 1.15, 1e-9);
    // Half way up and half way down the size is half way too; each way starts and ends slowly.
    EXPECT_NEAR(scaleAt(500), 1.075, 1e-6);
    EXPECT_NEAR(scaleAt(1500), 1.075, 1e-6);
    for (int d : {20, 100, 250, 400}) {
        // Mirror checks: d ms either side of the peak match, and d ms after the start matches d ms
        // before the end.
        EXPECT_NEAR(scaleAt(1000 - d), scaleAt(1000 + d), 1e-6) << d;
        EXPECT_NEAR(scaleAt(d), scaleAt(2000 - d), 1e-6) << d;
    }
    // Ease in and out: the last 50 ms before the peak gain less than the 50 ms after the midpoint,
    // and the first 50 ms gain less than the 50 ms just before the midpoint.
    EXPECT_LT(scaleAt(1000) - scaleAt(950), scaleAt(550) - scaleAt(500));
    EXPECT_LT(scaleAt(50) - scaleAt(0), scaleAt(500) - scaleAt(450));
}

// 100 unread give "99+". A click on the bell opens the panel and marks every notification read, so
// badge, store count and the panel's unread pill all come back empty.
TEST(NotificationDropdownTest, OpeningThePanelClearsTheBadgeAndShowsNothingUnread)
{
    UiServices s;
    s.notifications.toggleSilentMode();
    pushMany(s, 100);
    BarWindow w(s.context);
    showWindow(w.window);
    EXPECT_EQ(w.bar->bell()->badgeText(), QStringLiteral("99+"));

    QTest::mouseClick(w.bar->bell(), Qt::LeftButton);
    ASSERT_TRUE(w.bar->isDropdownOpen());
    EXPECT_EQ(w.bar->bell()->badgeText(), QString());
    EXPECT_EQ(s.notifications.unreadCount(), 0);
    NotificationDropdown *panel = w.bar->dropdown();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->unreadPillText(), QString());
    // At the window's right edge, just below the top bar.
    const QRect r = panel->geometry();
    // The panel's top in window coordinates equals the bar's height, so it sits directly under the
    // bar.
    EXPECT_EQ(panel->mapTo(&w.window, QPoint(0, 0)).y(), w.bar->height());
    // The gap between the panel's right edge and the window's right edge is at most 16 px.
    EXPECT_LE(w.window.width() - (panel->mapTo(&w.window, QPoint(0, 0)).x() + r.width()), 16);
    EXPECT_LE(r.width(), NotificationDropdown::kWidth);
    EXPECT_LE(r.height(), NotificationDropdown::kMaxHeight);

    // One arriving while open shows as unread.
    s.notifications.push(makeNotification(QStringLiteral("late"), NotificationPriority::normal, s.now));
    // The panel may update after the push returns, hence the wait. The bell then reads "1" because
    // the 100 earlier ones stayed read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->unreadPillText() == QStringLiteral("1"); }, 1000));
    EXPECT_EQ(w.bar->bell()->badgeText(), QStringLiteral("1"));

    // A tap outside the panel closes it.
    QTest::mouseClick(
        w.window.findChild<QWidget *>(QStringLiteral("notificationOverlay")), Qt::LeftButton, {}, QPoint(20, 400));
    // The click lands on the overlay at (20, 400), far from the panel at the right edge, and is
    // checked without waiting: closing happens within the click.
    EXPECT_FALSE(w.bar->isDropdownOpen());
}

// Switching theme replaces the panel with a new one instead of closing it. QPointer goes null if
// the old panel is deleted, so the inequality holds whether or not it is.
TEST(NotificationDropdownTest, ThemeChangeRedrawsTheOpenPanelWithoutClosingIt)
{
    UiServices s;
    BarWindow w(s.context);
    showWindow(w.window);
    w.bar->_toggleDropdown();
    QPointer<NotificationDropdown> before = w.bar->dropdown();
    w.bar->setDarkMode(true);
    EXPECT_TRUE(w.bar->isDropdownOpen());
    ASSERT_TRUE(w.bar->dropdown());
    EXPECT_NE(w.bar->dropdown(), before.data());
    // Toggling again closes the replacement, so the bar's open state follows the new panel.
    w.bar->_toggleDropdown();
    EXPECT_FALSE(w.bar->isDropdownOpen());
}

TEST(NotificationDropdownTest, EscClosesThePanelWhereverTheFocusIs)
{
    UiServices s;
    BarWindow w(s.context);
    showWindow(w.window);
    // The panel is reopened on each pass, because the first pass ends with it closed.
    for (bool fromBell : {true, false}) {
        SCOPED_TRACE(fromBell ? "focus on the bell" : "focus elsewhere");
        w.bar->_toggleDropdown();
        ASSERT_TRUE(w.bar->isDropdownOpen());
        QWidget *focus = fromBell ? static_cast<QWidget *>(w.bar->bell()) : &w.window;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.bar->isDropdownOpen(); }, 1000));
    }
}

// The panel is open before the pushes, so its rows have to appear live, and the wait covers any
// delay.
TEST(NotificationDropdownTest, RowTapMarksOnlyThatNotificationRead)
{
    UiServices s;
    BarWindow w(s.context);
    showWindow(w.window);
    w.bar->_showDropdownPanel();
    s.notifications.push(makeNotification(QStringLiteral("a"), NotificationPriority::normal, s.now));
    s.notifications.push(makeNotification(QStringLiteral("b"), NotificationPriority::normal, s.now));
    NotificationDropdown *panel = w.bar->dropdown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->rows().size() == 2; }, 1000));
    // Finds the row by id rather than by position, so the panel's row order does not matter to the
    // tap.
    NotificationItem *rowA = nullptr;
    for (auto *row : panel->rows())
        if (row->notification().id() == QStringLiteral("a"))
            rowA = row;
    ASSERT_TRUE(rowA);
    QTest::mouseClick(rowA, Qt::LeftButton);
    EXPECT_EQ(s.notifications.unreadCount(), 1);
    // "a" was pushed first yet sits at index 1, so the store lists the newest first; only that
    // entry is read.
    EXPECT_TRUE(s.notifications.notifications().at(1).read());
    EXPECT_FALSE(s.notifications.notifications().at(0).read());
}

// Groups go by calendar day from midnight, not by 24-hour spans from now (15:00 on the 14th).
// Worked: the 13th at 00:00:01 and 23:59:59 are Yesterday; the 8th at 00:00 is still Last 7 Days;
// the 7th at 00:01, only 7 days 14 h 59 min back, is Older.
TEST(NotificationDropdownTest, GroupsByAgeInFixedOrder)
{
    const QDateTime now(QDate(2024, 3, 14), QTime(15, 0));
    const QDateTime midnight(QDate(2024, 3, 14), QTime(0, 0));
    const QList<AppNotification> list = {
        makeNotification(QStringLiteral("today"), NotificationPriority::low, midnight.addSecs(5)),
        makeNotification(QStringLiteral("yesterday"), NotificationPriority::low, midnight.addSecs(-24 * 3600 + 1)),
        makeNotification(QStringLiteral("lateYesterday"), NotificationPriority::low, midnight.addSecs(-1)),
        makeNotification(QStringLiteral("sixDays"), NotificationPriority::low, midnight.addDays(-6)),
        makeNotification(QStringLiteral("weekAndDay"), NotificationPriority::low, now.addDays(-8)),
        makeNotification(QStringLiteral("exactlyWeek"), NotificationPriority::low, midnight.addDays(-7).addSecs(60)),
    };
    // now is passed in, so the grouping never reads the clock.
    const auto groups = NotificationDropdown::_groupNotificationsByTime(list, now);
    ASSERT_EQ(groups.size(), 4);
    auto ids = [](const QList<AppNotification> &items) {
        QStringList out;
        for (const auto &n : items)
            out << n.id();
        return out;
    };
    EXPECT_EQ(groups[0].first, QStringLiteral("Today"));
    EXPECT_EQ(ids(groups[0].second), QStringList {QStringLiteral("today")});
    EXPECT_EQ(groups[1].first, QStringLiteral("Yesterday"));
    // Within a group the input order is kept: "yesterday" stays before the later "lateYesterday",
    // and in Older the 6th stays before the 7th.
    EXPECT_EQ(ids(groups[1].second), (QStringList {QStringLiteral("yesterday"), QStringLiteral("lateYesterday")}));
    EXPECT_EQ(groups[2].first, QStringLiteral("Last 7 Days"));
    EXPECT_EQ(ids(groups[2].second), QStringList {QStringLiteral("sixDays")});
    EXPECT_EQ(groups[3].first, QStringLiteral("Older"));
    EXPECT_EQ(ids(groups[3].second), (QStringList {QStringLiteral("weekAndDay"), QStringLiteral("exactlyWeek")}));
}

// Below 60 s the text is "Just now". Minutes, hours and days round down: 90 s gives 1m and 3599 s
// gives 59m. From exactly 7 days on it becomes month/day without leading zeros.
TEST(NotificationDropdownTest, TimeTexts)
{
    const QDateTime now(QDate(2024, 3, 14), QTime(15, 0));
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {0, "Just now"},
        {59, "Just now"},
        {90, "1m ago"},
        {3599, "59m ago"},
        {3600, "1h ago"},
        {25 * 3600, "1d ago"},
        {7 * 86400 - 1, "6d ago"},
        {7 * 86400, "3/7"},
        {30 * 86400, "2/13"},
    };
    // Worked: 30 days before 14 March 2024 crosses the 29-day February of that leap year and lands
    // on 13 February, hence "2/13".
    for (const auto &c : cases)
        EXPECT_EQ(NotificationDropdown::_formatTimestamp(now.addSecs(-c.secondsAgo), now), QString::fromLatin1(c.text))
            << c.secondsAgo;
}

/// The overlay over a plain page, with toast lifetimes shortened twentyfold.
struct ToastWindow {
    explicit ToastWindow(UiServices &s)
    {
        // The scale lives on the shared context. The test below changes it after this overlay is
        // built and still sees it applied, so it is read when each toast starts.
        s.context.setToastTimeScale(0.05);
        overlay = new NotificationToastOverlay(s.context, new QWidget, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(overlay);
    }
    QWidget window;
    NotificationToastOverlay *overlay;
};

// The bell lives in a second window on the same context. Silent mode holds back the high toast but
// not the critical one, and the bell still counts both as "2".
TEST(NotificationToastTest, SilentModeShowsOnlyCriticalToastsWhileTheBellStillCounts)
{
    UiServices s;
    ToastWindow w(s);
    BarWindow bar(s.context);
    showWindow(w.window);
    s.notifications.toggleSilentMode();
    s.notifications.push(makeNotification(QStringLiteral("quiet"), NotificationPriority::high, s.now));
    EXPECT_TRUE(w.overlay->toasts().isEmpty());
    s.notifications.push(makeNotification(QStringLiteral("loud"), NotificationPriority::critical, s.now));
    ASSERT_EQ(w.overlay->toasts().size(), 1);
    EXPECT_EQ(w.overlay->toasts().first()->notification().id(), QStringLiteral("loud"));
    EXPECT_EQ(bar.bar->bell()->badgeText(), QStringLiteral("2"));
}

// Push order (high, low, normal) differs from leave order (low, normal, high), so each toast must
// run on its own timer.
TEST(NotificationToastTest, ThreeQuickPushesStackAndEachLeavesAfterItsOwnTime)
{
    UiServices s;
    ToastWindow w(s);
    showWindow(w.window);
    // Lifetimes shortened fivefold only: low 600 ms, normal 800 ms, high 1200 ms, so that the
    // order of leaving still shows on a busy machine.
    s.context.setToastTimeScale(0.2);
    QElapsedTimer clock;
    clock.start();
    s.notifications.push(makeNotification(QStringLiteral("high"), NotificationPriority::high, s.now));
    s.notifications.push(makeNotification(QStringLiteral("low"), NotificationPriority::low, s.now));
    s.notifications.push(makeNotification(QStringLiteral("normal"), NotificationPriority::normal, s.now));
    // All three toasts exist as soon as the pushes return; only their layout needs the wait that
    // follows.
    ASSERT_EQ(w.overlay->toasts().size(), 3);
    // Oldest at the top, newest at the bottom, along the bottom edge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.overlay->toasts().at(2)->height() > 30; }, 1000));
    const auto toasts = w.overlay->toasts();
    EXPECT_LT(toasts[0]->mapTo(&w.window, QPoint()).y(), toasts[1]->mapTo(&w.window, QPoint()).y());
    EXPECT_LT(toasts[1]->mapTo(&w.window, QPoint()).y(), toasts[2]->mapTo(&w.window, QPoint()).y());
    // The newest toast's bottom edge is within 16 px of the window's bottom.
    EXPECT_GE(toasts[2]->mapTo(&w.window, QPoint(0, toasts[2]->height())).y(), w.window.height() - 16);

    auto ids = [&] {
        QStringList out;
        for (auto *t : w.overlay->toasts())
            out << t->notification().id();
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ids().contains(QStringLiteral("low")); }, 4000));
    EXPECT_EQ(ids(), (QStringList {QStringLiteral("high"), QStringLiteral("normal")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ids().contains(QStringLiteral("normal")); }, 4000));
    EXPECT_EQ(ids(), QStringList {QStringLiteral("high")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids().isEmpty(); }, 4000));
    // The high one stayed longest: 1200 ms scaled plus the 150 ms leave.
    EXPECT_GE(clock.elapsed(), 1200);
}

TEST(NotificationToastTest, PersistentAndCriticalToastsStayUntilClosed)
{
    // Critical toasts get a lifetime of 365 days in seconds.
    EXPECT_EQ(NotificationToast::lifetime(NotificationPriority::critical), std::chrono::seconds(31'536'000));
    UiServices s;
    ToastWindow w(s);
    showWindow(w.window);
    s.notifications.push(makeNotification(QStringLiteral("sticky"), NotificationPriority::low, s.now, true));
    s.notifications.push(makeNotification(QStringLiteral("critical"), NotificationPriority::critical, s.now));
    ASSERT_EQ(w.overlay->toasts().size(), 2);
    NotificationToast *sticky = w.overlay->toasts().first();
    // A persistent toast gets no dismiss timer at all, whatever its priority.
    EXPECT_FALSE(sticky->hasDismissTimer());
    // A year, even scaled, must not end at once.
    EXPECT_TRUE(w.overlay->toasts().at(1)->hasDismissTimer());
    QTest::qWait(400);
    ASSERT_EQ(w.overlay->toasts().size(), 2);
    // Only the persistent toast carries a close button; the critical one has none, though it too
    // waits for a close.
    auto *close = sticky->findChild<QToolButton *>(QStringLiteral("toastClose"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Dismiss"));
    EXPECT_EQ(w.overlay->toasts().at(1)->findChild<QToolButton *>(QStringLiteral("toastClose")), nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.overlay->toasts().size() == 1; }, 1000));
    EXPECT_EQ(w.overlay->toasts().first()->notification().id(), QStringLiteral("critical"));
}

} // namespace
