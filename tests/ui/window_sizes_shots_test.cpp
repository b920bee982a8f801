// Pictures for looking at: My items with the upload panel open (and scrolled), the messages along
// the bottom at once, the flag type chart and a dialog of each kind over the window, in both themes
// at 1024×600, 1280×820 and 1920×1080. Runs only when TALLYWICK_SCREENSHOT_DIR names the folder.
#include "ui_fixture.h"

#include "support/test_database.h"

#include "design_system/app_theme.h"
#include "services/app/onboarding_service.h"
#include "services/documents/file_item_service.h"
#include "ui/documents/delete_confirm_dialog.h"
#include "ui/documents/my_items_section.h"
#include "ui/findings/audit_summary_panel.h"
#include "ui/findings/flag_card_hooks.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/intake/date_picker_dialog.h"
#include "ui/intake/upload_summary_panel.h"
#include "ui/notifications/action_notice.h"
#include "ui/notifications/app_notice.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/main_app.h"
#include "ui/viewer/file_preview_dialog.h"
#include "ui/viewer/file_preview_modal.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

QImage letterPage(int seed)
{
    // At the PDF writer's 100 dpi, 850×1100 fills a Letter page of 8.5×11 inches exactly, so the
    // same image serves as a PNG and as a PDF page.
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    // The header's red channel steps by 30 per seed (seed 0 gives 30, seed 3 gives 120), so the
    // pages can be told apart in the shots.
    p.fillRect(QRect(60, 50, 730, 90), QColor(30 + seed * 30, 60, 110));
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(80, 50, 700, 90), Qt::AlignVCenter, QStringLiteral("RIVERSIDE CLINIC %1").arg(seed));
    p.setPen(QColor(40, 40, 40));
    f.setPixelSize(26);
    f.setBold(false);
    p.setFont(f);
    for (int i = 0; i < 6; ++i)
        p.drawText(80, 200 + i * 44, QStringLiteral("Patient statement line %1     $%2.00").arg(i + 1).arg(40 + i * 7));
    return page;
}

/// The window with the top-level dialog painted where it stands over it.
QImage overWindow(QWidget &window, QWidget *dialog)
{
    // The window's grab covers only its own widget tree. A top-level dialog is a separate window,
    // so it is missing from that image and has to be painted on top.
    QImage image = window.grab().toImage();
    if (dialog && dialog->isVisible()) {
        QPainter p(&image);
        // The offset is the dialog's global origin minus the window's. A dialog at global
        // (400,300) over a window at (100,50) lands at (300,250) in the image.
        p.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), dialog->grab());
    }
    return image;
}

// Builds a fresh database, services and window for one theme. Every file name gets the theme as a
// prefix, and the per-size shots also get the size, e.g. "dark_1280x820_sort_menu.png".
void shoot(const QString &dir, bool dark)
{
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    const auto save = [&](const QImage &image, const QString &name) {
        // EXPECT rather than ASSERT, so one failed save is recorded but the remaining shots are
        // still taken.
        EXPECT_TRUE(image.save(dir + QLatin1Char('/') + theme + QLatin1Char('_') + name + QStringLiteral(".png")));
    };
    TestDatabase database;
    UiServices s(std::make_shared<MemoryKeyValueStore>(), &database.db());
    s.prefs().setRootDirOverride(database.root());
    // The theme is toggled exactly once. The caller restores the light theme after each pass, so
    // this toggle always moves from light to dark.
    if (dark)
        s.theme.toggleTheme();
    // With first run marked complete, the window is expected to reach the dashboard state that the
    // wait below polls for.
    OnboardingService(s.prefs()).setFirstRunCompleted();
    // The temporary folder and its files are removed when shoot returns, after every dialog that
    // reads them has been deleted.
    QTemporaryDir files;
    QStringList pages;
    for (int i = 0; i < 4; ++i) {
        pages << files.filePath(QStringLiteral("statement-%1.png").arg(i));
        EXPECT_TRUE(letterPage(i).save(pages.last()));
    }
    const QString pdf = files.filePath(QStringLiteral("statement.pdf"));
    {
        // The scope ends the painter and destroys the writer before the PDF is opened by the batch
        // preview, so the file is complete by then.
        QPdfWriter writer(pdf);
        writer.setResolution(100);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        for (int i = 0; i < 3; ++i) {
            // A new page is started only between drawings, so three drawings give three pages
            // rather than a leading blank one.
            if (i > 0)
                writer.newPage();
            p.drawImage(QRect(0, 0, 850, 1100), letterPage(i + 1));
        }
    }
    FileItemService &items = s.context.fileItems();
    for (int i = 0; i < 24; ++i) {
        // Entries with i%3 == 2 (2, 5, 8, …) are text items, so 16 of the 24 items are pictures
        // and 8 are text.
        const bool picture = i % 3 != 2;
        FileItem item(FileItem::Fields {.id = QString(),
            .name = picture ? QStringLiteral("statement-%1.png").arg(i) : QStringLiteral("letter-%1.txt").arg(i),
            .type = picture ? QStringLiteral("image") : QStringLiteral("other"),
            .path = picture ? pages[i % 4] : files.filePath(QStringLiteral("letter.txt")),
            .serviceDate = QDate(2024, 3, 1 + i),
            .uploadDate = QDateTime(QDate(2024, 3, 1 + i), QTime(9, 0)),
            .views = 0,
            .rawText = std::nullopt,
            .parsed = std::nullopt,
            .batchId = std::nullopt,
            .batchFileIds = std::nullopt});
        // Each add is awaited so all 24 items are stored before the window is built and lists
        // them.
        TestDatabase::await(items.addItem(item));
    }

    MainApp app(s.context);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    // Polls for up to 3000 ms. The test stops if the dashboard never appears, since every later
    // step uses it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == MainApp::State::dashboard; }, 3000));
    DashboardScreen *dashboard = app.dashboard();
    for (const QSize size : {QSize(1024, 600), QSize(1280, 820), QSize(1920, 1080)}) {
        const QString at = QStringLiteral("%1x%2_").arg(size.width()).arg(size.height());
        app.resize(size);
        // The route is selected again for each size, so the My items section is showing before the
        // batches are set.
        dashboard->_handleRouteSelected(QStringLiteral("my_items"));
        QTest::qWait(300);
        MyItemsSection *section = dashboard->myItemsSection();
        // The batches are rebuilt for each size. One batch is complete at 4 of 4 and the other
        // stays in progress at 1 of 2, so both states appear in the panel.
        auto done = std::make_shared<UploadBatch>(QStringList {pages[0], pages[1], pages[2], pages[3]});
        done->updateProgress(4, 4);
        done->markComplete();
        auto running = std::make_shared<UploadBatch>(QStringList {pages[1], pages[2]});
        running->updateProgress(1, 2);
        section->setBatches({done, running});
        section->uploadPanel()->setExpanded(true);
        QTest::qWait(1200);
        save(app.grab().toImage(), at + QStringLiteral("my_items_panel"));
        // Scrolls to half the range, e.g. maximum 900 gives 450. The reset to 0 afterwards makes
        // the later shots start from the top.
        section->scrollArea()->verticalScrollBar()->setValue(section->scrollArea()->verticalScrollBar()->maximum() / 2);
        QTest::qWait(800);
        save(app.grab().toImage(), at + QStringLiteral("my_items_panel_scrolled"));
        section->scrollArea()->verticalScrollBar()->setValue(0);

        // Every kind of message at once.
        s.notifications.push(AppNotification(QStringLiteral("up-%1").arg(size.width()),
            QStringLiteral("Upload & Parsing Complete"), QStringLiteral("File processed successfully"),
            NotificationChannel::system, NotificationPriority::high, s.now, false, true));
        // The 60000 passed to each notice is far longer than the waits here, so all of them are
        // still up when the shot is taken.
        ActionNotice::enqueue(dashboard,
            ActionNotice::Message {
                QStringLiteral("Flag deleted"), QColor(0xFF323232), 60000, QStringLiteral("Undo"), {}});
        AppNotice *notice = AppNotice::show(
            dashboard, QStringLiteral("Bill saved successfully"), QColor::fromRgba(AppPalette::successGreen), 60000);
        QTest::qWait(500);
        save(app.grab().toImage(), at + QStringLiteral("notices_stacked"));
        // The notices are removed by hand and the notifications cleared, so the next size does not
        // start with messages already stacked.
        delete notice;
        delete ActionNotice::current(dashboard);
        s.notifications.clearAll();
        QTest::qWait(300);

        // The dialogs.
        bool answered = false;
        FlagCardHooks::confirmWithDialog(dashboard, QStringLiteral("Delete Flag"),
            QStringLiteral("Are you sure you want to delete this flag? This action cannot be undone."),
            [&](bool) { answered = true; });
        QTest::qWait(300);
        // If the active modal widget is not a QDialog, this is null. The shot then shows the
        // window alone and the reject is skipped.
        auto *confirm = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        save(overWindow(app, confirm), at + QStringLiteral("dialog_delete_flag"));
        if (confirm)
            confirm->reject();
        QTest::qWait(100);

        auto *extraction = new ConfirmExtractionDialog(
            QStringLiteral("RIVERSIDE CLINIC\nPatient statement\nDATE: 04/02/2024\nTotal Due: $245.00"), ParsedFields(),
            DocumentKind::Bill, s.now, dashboard);
        extraction->open();
        QTest::qWait(300);
        save(overWindow(app, extraction), at + QStringLiteral("dialog_confirm"));
        // The picker is parented to the extraction dialog. Each is its own top-level window, so
        // the shot paints the picker over the composite of the window and the extraction dialog.
        auto *picker = new DatePickerDialog(
            QDate(2024, 4, 2), QDate(2024, 4, 10), QDate(2020, 1, 1), QDate(2024, 12, 31), extraction);
        picker->open();
        QTest::qWait(300);
        QImage both = overWindow(app, extraction);
        {
            QPainter p(&both);
            p.drawPixmap(picker->mapToGlobal(QPoint(0, 0)) - app.mapToGlobal(QPoint(0, 0)), picker->grab());
        }
        save(both, at + QStringLiteral("dialog_date_picker"));
        // The child is deleted before its parent. Deleting the parent first would already destroy
        // the picker and leave this pointer dangling.
        delete picker;
        delete extraction;

        auto *preview = new FilePreviewModal({pages[0], pages[1]}, QStringLiteral("Related Files"), dashboard);
        preview->open();
        QTest::qWait(1500);
        save(overWindow(app, preview), at + QStringLiteral("dialog_preview"));
        delete preview;

        // A batch of a picture and a PDF of three pages, on the PDF's second page.
        auto *batch = new FilePreviewDialog({pages[2], pdf}, QStringLiteral("Upload Batch - 2 files"), dashboard);
        batch->open();
        QTest::qWait(1500);
        batch->_goToPage(2);
        QTest::qWait(1000);
        save(overWindow(app, batch), at + QStringLiteral("dialog_batch_preview"));
        delete batch;

        // Separator entries are recognised by an empty key; every other entry becomes a plain
        // action with its label.
        QMenu menu(dashboard);
        for (const auto &[label, key] : MyItemsSection::sortMenuEntries()) {
            if (key.isEmpty())
                menu.addSeparator();
            else
                menu.addAction(label);
        }
        // Opens the menu at the sort button's bottom-left corner in global coordinates, so it
        // drops down below the button.
        menu.popup(section->sortButton()->mapToGlobal(QPoint(0, section->sortButton()->height())));
        QTest::qWait(200);
        // The popup menu is its own window too, so it is painted over the window grab the same way
        // the dialogs are.
        QImage withMenu = app.grab().toImage();
        {
            QPainter p(&withMenu);
            p.drawPixmap(menu.mapToGlobal(QPoint(0, 0)) - app.mapToGlobal(QPoint(0, 0)), menu.grab());
        }
        save(withMenu, at + QStringLiteral("sort_menu"));
        menu.close();
        Q_UNUSED(answered);
    }

    // The chart in its panel.
    AuditSummaryPanel::Inputs inputs;
    inputs.totalBills = 12;
    inputs.auditDuration = 2.4;
    inputs.rulesLoaded = 5;
    // Thirteen flags with repeated types, so the chart's bars differ in count: three MISSING_EOB,
    // two UNBUNDLING_SUSPECT, and one of each other type.
    const char *types[] = {"MISSING_EOB", "MISSING_EOB", "MISSING_EOB", "DUPLICATE", "DUPLICATE_SUSPECT",
        "UNBUNDLING_SUSPECT", "UNBUNDLING_SUSPECT", "DOUBLE_CHARGE", "SERVICE_NOT_ON_EOB", "DENIED_SERVICE",
        "PATIENT_SHARE_MISMATCH", "EOB_MISMATCH", "AMOUNT_MISMATCH"};
    qint64 id = 1;
    for (const char *type : types) {
        FlagsLocalData f;
        f.id = id;
        // The id is read before the increment, so id and billId are equal, running 1 to 13, and
        // each flag sits on its own bill.
        f.billId = id++;
        f.flagType = QString::fromLatin1(type);
        inputs.flags.push_back(f);
    }
    // Derived from the list, giving 13.
    inputs.totalFlags = int(inputs.flags.size());
    QWidget host;
    // Without an auto-filled background, the grab would not show the theme's window colour behind
    // the panel.
    host.setAutoFillBackground(true);
    auto *panel = new AuditSummaryPanel(std::move(inputs), 600000, &host);
    panel->move(10, 10);
    // Twenty pixels wider than the panel, which leaves a 10-pixel margin on each side to match the
    // move to (10,10).
    host.resize(AuditSummaryPanel::panelWidth + 20, 1000);
    host.show();
    QTest::qWait(2500);
    // The chart is taken once per theme rather than per size, so its name has no size prefix.
    save(host.grab().toImage(), QStringLiteral("summary_panel_chart"));
}

TEST(WindowSizesShots, MyItemsNoticesChartAndDialogsInBothThemes)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    // An unset or empty variable skips the test instead of failing it.
    if (dir.isEmpty())
        GTEST_SKIP() << "set TALLYWICK_SCREENSHOT_DIR to write the screenshots";
    // The result of mkpath is not checked; a folder that cannot be made shows up as failed saves.
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        shoot(dir, dark);
        // Restores the light theme after each pass. The dark pass relies on this to toggle from
        // light, and tests that run afterwards start in light.
        AppTheme::apply(false);
    }
}

} // namespace
