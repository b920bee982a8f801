// Enter and Return press the focused button wherever Qt would drop them, exactly once, and leave
// alone the buttons whose Enter belongs to their dialog.
#include "ui_fixture.h"

#include "ui/widgets/enter_activates_buttons.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

TEST(EnterActivatesButtonsTest, EnterPressesButtonsOnceAndLeavesDialogsTheirOwn)
{
    // The filter is installed on the application object, so it sees every widget's key events
    // before the widget does. It stays installed for the dialog case further down and is removed
    // only at the end.
    EnterActivatesButtons filter;
    qApp->installEventFilter(&filter);
    struct Case {
        const char *what;
        std::function<QAbstractButton *(QWidget *window, QVBoxLayout *layout)> make;
        Qt::Key key;
        // The exact number of clicked signals expected. A value of 0 means the filter must leave
        // the key alone, and 1 means the button was pressed once and not twice.
        int clicks;
    };
    const QList<Case> cases{
        {"push button outside a dialog, Return",
         [](QWidget *w, QVBoxLayout *) { return new QPushButton(QStringLiteral("Next"), w); }, Qt::Key_Return, 1},
        {"push button outside a dialog, keypad Enter",
         [](QWidget *w, QVBoxLayout *) { return new QPushButton(QStringLiteral("Next"), w); }, Qt::Key_Enter, 1},
        {"tool button", [](QWidget *w, QVBoxLayout *) { return new QToolButton(w); }, Qt::Key_Return, 1},
        {"disabled push button",
         [](QWidget *w, QVBoxLayout *) {
             auto *b = new QPushButton(QStringLiteral("Next"), w);
             // A disabled button must not be pressed, even though Return is sent straight to it.
             b->setEnabled(false);
             return b;
         },
         Qt::Key_Return, 0},
        {"check box (Enter belongs to the dialog)", [](QWidget *w, QVBoxLayout *) { return new QCheckBox(w); },
         Qt::Key_Return, 0},
        {"other key", [](QWidget *w, QVBoxLayout *) { return new QPushButton(QStringLiteral("Next"), w); }, Qt::Key_A, 0},
    };
    // Each case builds a fresh window, so no focus, spy or pressed state can carry over into the
    // next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QAbstractButton *button = c.make(&window, layout);
        layout->addWidget(button);
        window.show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // keyClick sends both the press and the release to the button itself. A click that fired
        // on each of them would show up as a count of 2.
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
    // Focusing the second button makes it the dialog's auto-default. Return should then press
    // Delete, not Cancel, even though Cancel was added first.
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(cancelled.count(), 0);
    qApp->removeEventFilter(&filter);
}
