// The messages along the bottom of the window never cover each other: a toast, an action notice
// ("Flag deleted · Undo") and a short notice ("Bill saved successfully") shown at once stand one
// above the other, stay so when the window changes size, and close up when one leaves.
#include "ui/ui_fixture.h"

#include "design_system/app_contrast_tokens.h"
#include "ui/notifications/action_notice.h"
#include "ui/notifications/app_notice.h"
#include "ui/notifications/bottom_stack.h"
#include "ui/notifications/notification_toast.h"

#include <QVBoxLayout>

namespace {

struct StackWindow {
    explicit StackWindow(UiServices &s)
    {
        overlay = new NotificationToastOverlay(s.context, new QWidget, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(overlay);
    }
    QRect inWindow(const QWidget *w) const { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }
    QWidget window;
    NotificationToastOverlay *overlay;
};

TEST(BottomStackTest, ToastActionNoticeAndNoticeStandOneAboveTheOtherAtEveryWindowSize)
{
    UiServices s;
    StackWindow w(s);
    showWindow(w.window, {1280, 820});
    // Persistent: the toast stays until closed.
    s.notifications.push(makeNotification(QStringLiteral("upload"), NotificationPriority::high, s.now, true,
        QStringLiteral("Upload & Parsing Complete")));
    ActionNotice::enqueue(&w.window,
        ActionNotice::Message {QStringLiteral("Flag deleted"), QColor(0xFF323232), 60000, QStringLiteral("Undo"), {}});
    AppNotice *notice
        = AppNotice::show(&w.window, QStringLiteral("Bill saved successfully"), QColor(0xFF4CAF50), 60000);
    ASSERT_EQ(w.overlay->toasts().size(), 1);
    NotificationToast *toast = w.overlay->toasts().first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast->height() > 30; }, 2000));

    for (const QSize size : {QSize(1280, 820), QSize(1024, 600), QSize(1920, 1080), QSize(700, 500)}) {
        SCOPED_TRACE(size.width());
        w.window.resize(size);
        QTest::qWait(60);
        const QRect t = w.inWindow(toast);
        const QRect a = w.inWindow(ActionNotice::current(&w.window));
        const QRect n = w.inWindow(notice);
        EXPECT_FALSE(t.intersects(a)) << "toast under the action notice";
        EXPECT_FALSE(t.intersects(n)) << "toast under the notice";
        EXPECT_FALSE(a.intersects(n)) << "action notice under the notice";
        // Toast lowest, on the window's edge; the notice on top.
        EXPECT_GE(t.bottom(), w.window.height() - 16);
        EXPECT_LT(a.bottom(), t.top());
        EXPECT_LT(n.bottom(), a.top());
        EXPECT_GE(n.top(), 0);
    }

    // The toast leaves: the notices move down to the edge.
    const int before = w.inWindow(notice).bottom();
    toast->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.overlay->toasts().isEmpty(); }, 2000));
    const int edge = w.window.height() - 1 - BottomStack::kMargin;
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.inWindow(ActionNotice::current(&w.window)).bottom() == edge; }, 1000));
    EXPECT_GT(w.inWindow(notice).bottom(), before);
}

TEST(BottomStackTest, NoticeBackgroundsCarryWhiteText)
{
    // Green, orange and the error red are too light for white text as they are.
    for (const QRgb colour : {0xFF4CAF50u, 0xFFFFA000u, 0xFFCB5A51u, 0xFF323232u, 0xFF1F324Fu}) {
        const QColor shown = AppNotice::readableBehindWhite(QColor::fromRgba(colour));
        EXPECT_GE(AppContrast::ratio(0xFFFFFFFFu, shown.rgba()), AppContrast::kMinimumText) << std::hex << colour;
        // Same hue, only darker; dark ones stay as they are.
        EXPECT_NEAR(shown.hsvHueF(), QColor::fromRgba(colour).hsvHueF(), 0.02) << std::hex << colour;
        if (AppContrast::ratio(0xFFFFFFFFu, colour) >= AppContrast::kMinimumText) {
            EXPECT_EQ(shown.rgba(), colour);
        }
    }
}

} // namespace
