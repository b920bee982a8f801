// Dialogs of one design: every dialog opens centred over a dimmed window and within its height
// (the confirm dialog in a 600 px window scrolls inside), "Delete Flag" asks with the same dialog
// as "Delete Medical Bill" with Cancel first, and the confirm dialog's date picker is the
// design's calendar.
#include "ui/ui_fixture.h"

#include "ui/controls/selection_calendar.h"
#include "ui/documents/delete_confirm_dialog.h"
#include "ui/findings/flag_card_hooks.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/intake/date_picker_dialog.h"
#include "ui/viewer/file_preview_modal.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Looks the barrier up by object name among all of the window's descendants, so it is found
// wherever the dialog placed it; null comes back when nothing by that name exists, which the test
// turns into a failed assertion instead of a crash.
QWidget *barrierOver(QWidget &window)
{
    return window.findChild<QWidget *>(QStringLiteral("dialogBarrier"));
}

// Maps the top-left corner to global coordinates, so a top-level dialog and the window it covers
// are compared in one frame; the size is taken as it is.
QRect onScreen(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

TEST(DialogDesignTest, DialogsOpenCentredOverADimmedWindowAndWithinItsHeight)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.png"));
    // The page is 1100 px tall, taller than either window, so the preview modal has to fit a
    // picture bigger than the space it is given.
    QImage picture(800, 1100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(page));
    for (const QSize size : {QSize(1024, 600), QSize(1280, 820)}) {
        SCOPED_TRACE(size.width());
        QWidget window;
        showWindow(window, size);
        const QRect area = onScreen(&window);
        // Each dialog is opened, measured, dismissed and deleted in turn; the 50 ms wait lets it
        // settle its position after it is exposed, and the 2 px tolerance on the centres absorbs
        // rounding when an odd size is halved.
        const auto check = [&](QDialog *dialog) {
            dialog->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QTest::qWait(50);
            const QRect shown = onScreen(dialog);
            EXPECT_LE(shown.height(), area.height()) << dialog->objectName().toStdString();
            EXPECT_GE(shown.top(), area.top()) << dialog->objectName().toStdString();
            EXPECT_LE(shown.bottom(), area.bottom()) << dialog->objectName().toStdString();
            EXPECT_NEAR(shown.center().x(), area.center().x(), 2) << dialog->objectName().toStdString();
            EXPECT_NEAR(shown.center().y(), area.center().y(), 2) << dialog->objectName().toStdString();
            QWidget *barrier = barrierOver(window);
            ASSERT_NE(barrier, nullptr) << dialog->objectName().toStdString();
            EXPECT_TRUE(barrier->isVisible());
            // The barrier's geometry has to equal the window's rect, so it dims the whole window
            // and not only the part behind the dialog.
            EXPECT_EQ(barrier->geometry(), window.rect());
            dialog->reject();
            QTest::qWait(20);
            EXPECT_FALSE(barrier->isVisible()) << "the veil goes with the dialog";
            // Deleting each dialog and letting the loop run before the next opens keeps the next
            // check from measuring what the previous dialog left.
            delete dialog;
            QTest::qWait(20);
        };
        check(new ConfirmExtractionDialog(QStringLiteral("RIVERSIDE CLINIC\nTotal Due: $245.00"), ParsedFields(),
            DocumentKind::Bill, QDateTime(QDate(2024, 4, 2), QTime(10, 0)), &window));
        check(new FilePreviewModal({page, page}, QStringLiteral("Related Files"), &window));
        check(new DeleteConfirmDialog(QStringLiteral("Delete Medical Bill"), QStringLiteral("Sure?"), &window));
    }
}

TEST(DialogDesignTest, DeleteFlagAsksWithTheProgramsDeleteDialogCancelFirst)
{
    QWidget window;
    showWindow(window, {1024, 700});
    // The optional tells a callback not yet called apart from a false answer, so the checks below
    // fail when no answer arrives at all.
    std::optional<bool> answer;
    FlagCardHooks::confirmWithDialog(
        &window, QStringLiteral("Delete Flag"), QStringLiteral("Delete this flag?"), [&](bool yes) { answer = yes; });
    // Reading the active modal widget straight after the call works only if confirmWithDialog has
    // already opened its dialog modally when it returns.
    auto *dialog = qobject_cast<DeleteConfirmDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "the same dialog as Delete Medical Bill";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Delete Flag"));
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("deleteCancel"));
    auto *remove = dialog->findChild<QPushButton *>(QStringLiteral("deleteConfirm"));
    ASSERT_TRUE(cancel && remove);
    EXPECT_LT(cancel->x(), remove->x()) << "Cancel first";
    EXPECT_TRUE(cancel->isDefault());
    // Esc cancels.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // No wait follows the key: the answer has to be set by the time keyClick returns.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);

    // Reset so the second round cannot pass on the first round's answer.
    answer.reset();
    FlagCardHooks::confirmWithDialog(
        &window, QStringLiteral("Delete Flag"), QStringLiteral("Delete this flag?"), [&](bool yes) { answer = yes; });
    dialog = qobject_cast<DeleteConfirmDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>(QStringLiteral("deleteConfirm"))->click();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
}

TEST(DialogDesignTest, TheConfirmDialogsDatePickerIsTheDesignsCalendar)
{
    QWidget window;
    showWindow(window, {1280, 820});
    auto *confirm = new ConfirmExtractionDialog(QStringLiteral("DATE: 04/02/2024"), ParsedFields(), DocumentKind::Bill,
        QDateTime(QDate(2024, 4, 10), QTime(10, 0)), &window);
    confirm->open();
    confirm->_selectDate();
    auto *picker = confirm->findChild<DatePickerDialog *>();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(qobject_cast<SelectionCalendar *>(picker->calendar()), nullptr);
    EXPECT_FALSE(picker->calendar()->isNavigationBarVisible()) << "the design's header, not the stock one";
    auto *cancel = picker->findChild<QPushButton *>(QStringLiteral("datePickerCancel"));
    auto *ok = picker->findChild<QPushButton *>(QStringLiteral("datePickerOk"));
    ASSERT_TRUE(cancel && ok);
    EXPECT_LT(cancel->x(), ok->x());
    // Choosing a day and OK puts it in the field.
    picker->calendar()->setSelectedDate(QDate(2024, 3, 15));
    ok->click();
    QTest::qWait(20);
    EXPECT_EQ(confirm->dateField()->text().contains(QStringLiteral("15")), true)
        << confirm->dateField()->text().toStdString();
    delete confirm;
}

} // namespace
