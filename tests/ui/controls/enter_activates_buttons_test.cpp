// Enter and Return press the focused button wherever Qt would drop them, exactly once, and leave
// alone the buttons whose Enter belongs to their dialog.
#include "ui/ui_fixture.h"

#include "ui/controls/content_button.h"
#include "ui/controls/enter_activates_buttons.h"
#include "ui/documents/empty_state_card.h"
#include "ui/documents/list_upload_card.h"
#include "ui/notifications/notification_dropdown.h"
#include "ui/shell/sidebar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

// Six single-key cases run with the filter on the application, then a two-button dialog checks the
// case where Qt's auto-default already presses the focused button.
TEST(EnterActivatesButtonsTest, EnterPressesButtonsOnceAndLeavesDialogsTheirOwn)
{
    EnterActivatesButtons filter;
    // Installed on qApp, the filter sees each key event before its target does; it is removed at
    // the end so later tests run without it.
    qApp->installEventFilter(&filter);
    struct Case {
        const char *what;
        std::function<QAbstractButton *(QWidget *window, QVBoxLayout *layout)> make;
        Qt::Key key;
        // How many clicked signals the key must produce: 1 where the filter should press the
        // button, 0 where it must leave the key alone.
        int clicks;
    };
    const QList<Case> cases {
        {"push button outside a dialog, Return",
            [](QWidget *w, QVBoxLayout *) { return new QPushButton(QStringLiteral("Next"), w); }, Qt::Key_Return, 1},
        {"push button outside a dialog, keypad Enter",
            [](QWidget *w, QVBoxLayout *) { return new QPushButton(QStringLiteral("Next"), w); }, Qt::Key_Enter, 1},
        {"tool button", [](QWidget *w, QVBoxLayout *) { return new QToolButton(w); }, Qt::Key_Return, 1},
        {"disabled push button",
            [](QWidget *w, QVBoxLayout *) {
                auto *b = new QPushButton(QStringLiteral("Next"), w);
                b->setEnabled(false);
                return b;
            },
            Qt::Key_Return, 0},
        {"check box (Enter belongs to the dialog)", [](QWidget *w, QVBoxLayout *) { return new QCheckBox(w); },
            Qt::Key_Return, 0},
        {"other key", [](QWidget *w, QVBoxLayout *) { return new QPushButton(QStringLiteral("Next"), w); }, Qt::Key_A,
            0},
    };
    // A fresh window per case keeps one case's buttons and focus from reaching the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QAbstractButton *button = c.make(&window, layout);
        layout->addWidget(button);
        window.show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // The spy counts clicked signals, so a key handled both by the button and by the filter
        // would show as 2.
        QTest::keyClick(button, c.key);
        EXPECT_EQ(clicked.count(), c.clicks);
    }

    // In a dialog a push button presses itself (auto-default): still once, not twice.
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *first = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto *second = new QPushButton(QStringLiteral("Delete"), &dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    dialog.show();
    QSignalSpy cancelled(first, &QAbstractButton::clicked);
    QSignalSpy deleted(second, &QAbstractButton::clicked);
    // Focus on the second button makes it the dialog's default under auto-default, so Return
    // reaches Delete; no click on Cancel shows the key did not go to the first button.
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(cancelled.count(), 0);
    qApp->removeEventFilter(&filter);
}

// The buttons that paint themselves take a tap, Return, keypad Enter and Space as one press each,
// in a window of their own and also under the application's filter (never twice).
TEST(EnterActivatesButtonsTest, SelfPaintedButtonsTakeEachActivationOnce)
{
    struct Case {
        const char *what;
        std::function<QAbstractButton *(QWidget *window)> make;
    };
    const QList<Case> cases {
        {"row or card",
            [](QWidget *w) {
                auto *b = new ContentButton(w);
                auto *row = new QHBoxLayout(b);
                row->addWidget(new QLabel(QStringLiteral("Replay"), b));
                return b;
            }},
        {"upload tile", [](QWidget *w) { return new EmptyStateCard(w); }},
        {"upload card", [](QWidget *w) { return new ListUploadCard(w); }},
        {"notification row",
            [](QWidget *w) {
                const AppNotification n = makeNotification(
                    QStringLiteral("n"), NotificationPriority::normal, QDateTime(QDate(2024, 3, 14), QTime(15, 0)));
                return new NotificationItem(n, false, false, std::nullopt, QColor(), QStringLiteral("Just now"), w);
            }},
        {"navigation entry",
            [](QWidget *w) {
                return new NavItem(AppIcons::flag, QStringLiteral("Flags"), QStringLiteral("flags"), w);
            }},
    };
    // Each button runs twice, without and with the application filter; the expected counts are the
    // same in both passes, so the filter must not add a press to buttons that already handle the
    // key themselves.
    for (const bool applicationFilter : {false, true}) {
        // A filter object exists in both passes, so the removal at the end of a pass runs either
        // way; Qt ignores removing a filter that was never installed.
        EnterActivatesButtons filter;
        if (applicationFilter)
            qApp->installEventFilter(&filter);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (applicationFilter ? ", application filter" : ", own filter only"));
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            QAbstractButton *button = c.make(&window);
            // A fixed minimum size gives each button a real area to click inside the 320 × 200
            // window.
            button->setMinimumSize(160, 60);
            layout->addWidget(button);
            showWindow(window, {320, 200});
            button->setFocus();
            // Strong focus means the button takes focus by both Tab and click, which the key
            // presses below rely on.
            EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(clicked.count(), 1) << "tap";
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
                // Clearing the spy before each key keeps the count to that key's presses alone,
                // apart from the tap above.
                clicked.clear();
                QTest::keyClick(button, key);
                EXPECT_EQ(clicked.count(), 1) << key;
            }
        }
        qApp->removeEventFilter(&filter);
    }
}
