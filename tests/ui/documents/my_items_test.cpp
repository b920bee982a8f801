// My items in the window with real widgets offscreen: the grid and list over a real encrypted
// store, uploads through the real pipeline and Tesseract, the dialogs a user answers, deleting,
// opening, the date filter and the upload summary panel.
#include "ui/ui_fixture.h"

#include "base/debug_log.h"
#include "base/display_format.h"
#include "design_system/app_contrast_tokens.h"
#include "design_system/app_palette_tokens.h"
#include "design_system/app_theme.h"
#include "harness/memory_key_value_store.h"
#include "services/documents/file_item_service.h"
#include "services/intake/upload_pipeline.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "support/test_database.h"
#include "ui/controls/progress_dialog.h"
#include "ui/documents/date_range_summary_bar.h"
#include "ui/documents/delete_confirm_dialog.h"
#include "ui/documents/empty_state_card.h"
#include "ui/documents/file_card.h"
#include "ui/documents/file_info_dialog.h"
#include "ui/documents/file_item_list_model.h"
#include "ui/documents/file_item_texts.h"
#include "ui/documents/file_items_view.h"
#include "ui/documents/item_paint_kit.h"
#include "ui/documents/list_upload_card.h"
#include "ui/documents/my_items_section.h"
#include "ui/documents/thumbnail_loader.h"
#include "ui/findings/filter_calendar_widget.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/intake/upload_summary_panel.h"
#include "ui/notifications/app_notice.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/sidebar.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <ostream>

// Lets GoogleTest print QString values as quoted text in failure messages instead of raw bytes; it
// sits outside the anonymous namespace so argument-dependent lookup finds it for QString.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The build's asset folder; the OCR factory below hands it to TesseractBundler, so uploads in
// these tests run the real Tesseract from there.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

// Returns the first visible top-level widget of type T, or null. Hidden widgets are skipped so a
// dialog that has been closed but not yet deleted does not count as open.
template <typename T> T *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Polls openDialog while qWaitFor keeps the event loop running, so dialogs opened by coroutines
// and queued calls can appear; the pointer from the poll that succeeded is returned, null on
// timeout. The one-minute default leaves room for OCR.
template <typename T> T *waitForDialog(int ms = 60000)
{
    T *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = openDialog<T>()) != nullptr; }, ms))
        return nullptr;
    return found;
}

// Names in list order, for comparing what the screen shows with an expected order.
QStringList names(const QList<FileItem> &items)
{
    QStringList out;
    for (const FileItem &i : items)
        out << i.name();
    return out;
}

// Wires a real database, a FileItemService on it and the UI service context into one
// DashboardScreen per test. Members are built in declaration order, so t exists before fileItems
// reads t.db(), and screen, declared last, is destroyed first, before the services it uses.
class MyItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(vaultRoot());
        // Points the vault at a folder inside the temporary directory, so stored copies land there
        // and vanish with it.
        services.store->setValue(PrefsService::kRootDirOverride, vaultRoot());
        services.context.setFileItemService(&fileItems);
        // Each OCR run gets a new OcrService with its own in-memory preferences, the bundled
        // Tesseract and the system process runner.
        services.context.setOcrServiceFactory([] {
            return std::make_shared<OcrService>(PrefsService(std::make_shared<MemoryKeyValueStore>()),
                TesseractBundler(kAssets), ProcessRunner::system());
        });
        // The file picker records the extensions it was asked for and returns whatever picked
        // holds when it runs, so a test sets picked before starting an upload.
        services.context.setFilePicker([this](QWidget *, QStringList extensions) -> QCoro::Task<QStringList> {
            pickerExtensions = extensions;
            co_return picked;
        });
        // Clearing the OCR cache keeps a result from an earlier test from answering this test's
        // OCR run at once.
        OcrService::clearCache();
    }

    void TearDown() override
    {
        // Dialogs left open by a failed expectation must not leak into the next test.
        screen.reset();
        // Dialogs are collected first and deleted afterwards, guarded by QPointer: deleting one
        // dialog can delete another that was its child, and the guard then reads null, which
        // delete ignores.
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w))
                left.append(w);
        }
        for (const QPointer<QWidget> &w : left)
            delete w.data();
        // The wait lets deferred deletions run before the next test starts.
        QTest::qWait(50);
    }

    void showScreen()
    {
        // A new screen per call, sized 1280 × 860 and routed to My items, then given time for its
        // first load from the store.
        screen = std::make_unique<DashboardScreen>(services.context);
        showWindow(*screen, {1280, 860});
        screen->_handleRouteSelected(QStringLiteral("my_items"));
        waitIdle();
    }
    /// Lets the store's worker and the event loop settle.
    void waitIdle(int ms = 150) { QTest::qWait(ms); }

    QString vaultRoot() const { return dir.path() + QStringLiteral("/vault"); }
    // Files are written under picked/, apart from the vault, like files a user would choose; the
    // path comes back even if the write failed, after the expectation has recorded it.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QStringLiteral("/picked/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString writePng(const QString &name, const QStringList &lines)
    {
        const QString path = dir.path() + QStringLiteral("/picked/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(ocr_documents::writeTextPng(path, lines));
        return path;
    }

    // Stores one item straight through the service and returns it as stored, with the id the store
    // gave it, which the batch tests pass on as member ids. Without an explicit path a batch gets
    // the path FileItem derives from its batch id, so batchId must be set for type batch; anything
    // else gets a real file holding "stored". The service date is the upload time's day.
    FileItem add(const QString &name, const QString &type, const QDateTime &uploaded,
        std::optional<ParsedFields> parsed = std::nullopt, std::optional<QString> batchId = std::nullopt,
        std::optional<QStringList> members = std::nullopt, QString path = {})
    {
        if (path.isEmpty())
            path = type == QLatin1String("batch") ? FileItem::batchPathFor(*batchId)
                                                  : writeFile(name, QByteArrayLiteral("stored"));
        FileItem item(FileItem::Fields {
            .id = QString(),
            .name = name,
            .type = type,
            .path = path,
            .serviceDate = uploaded.date(),
            .uploadDate = uploaded,
            .views = 0,
            .rawText = std::nullopt,
            .parsed = parsed,
            .batchId = batchId,
            .batchFileIds = members,
        });
        return TestDatabase::await(fileItems.addItem(item));
    }

    // Text of the first visible notice on the screen, or an empty string when none is showing.
    QString noticeText() const
    {
        for (auto *n : screen->findChildren<AppNotice *>()) {
            if (n->isVisible())
                return n->text();
        }
        return {};
    }
    // Waits for an exact text match, so a different notice shown meanwhile does not satisfy it.
    bool waitNotice(const QString &text, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return noticeText() == text; }, ms);
    }

    MyItemsSection *section() const { return screen->myItemsSection(); }
    FileItemsView *view() const { return section()->filesView(); }
    void reload()
    {
        screen->_loadItems();
        waitIdle();
    }

    QTemporaryDir dir;
    TestDatabase t;
    FileItemService fileItems {t.db()};
    UiServices services;
    QStringList picked;
    QStringList pickerExtensions;
    std::unique_ptr<DashboardScreen> screen;
};

// A time on the given day of March 2024, at 10:00 unless another hour is given.
QDateTime at(int day, int hour = 10)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

// Parsed fields with a provider, a CPT code and an amount in cents, the rest left unread;
// amount(1250), for example, is shown as $12.50.
ParsedFields amount(qint64 cents, QString provider = QStringLiteral("Riverside Clinic"))
{
    return ParsedFields(ParsedFields::Fields {.provider = provider,
        .codeType = QStringLiteral("CPT"),
        .codes = QStringLiteral("99213"),
        .amountCents = cents,
        .detectedDate = std::nullopt,
        .description = std::nullopt,
        .visitName = std::nullopt,
        .amountDueCents = std::nullopt,
        .notRead = std::nullopt,
        .userFields = std::nullopt,
        .serviceDateRead = std::nullopt});
}

// ---- the grid and the list ----------------------------------------------------------------------

TEST_F(MyItemsTest, EmptyVaultShowsOnlyTheUploadTileInTheGridAndOnlyTheUploadCardInTheList)
{
    // An empty vault leaves the grid model with one row, the upload tile, at the grid's top-left;
    // the list model has no rows, since the list's upload card is a widget of the section, outside
    // the model.
    showScreen();
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(view()->mode(), FileItemsView::Mode::grid);
    EXPECT_EQ(view()->model()->rowCount(), 1);
    ASSERT_NE(view()->uploadTile(), nullptr);
    EXPECT_TRUE(view()->uploadTile()->isVisible());
    EXPECT_EQ(view()->uploadTile()->accessibleName(), QStringLiteral("Upload File"));
    EXPECT_EQ(view()->visualRect(view()->model()->index(0, 0)).topLeft(), QPoint(0, 0));
    EXPECT_EQ(section()->sortButton()->text(), QStringLiteral("Upload Date (Newest First)"));
    EXPECT_FALSE(section()->uploadPanel()->isVisible());
    EXPECT_FALSE(section()->summaryBar()->isVisible());

    // The toggle switches the screen to list mode; its label then reads "List", the mode now
    // showing.
    QTest::mouseClick(section()->viewToggle(), Qt::LeftButton);
    EXPECT_EQ(screen->viewMode(), QStringLiteral("list"));
    ASSERT_NE(section(), nullptr);
    EXPECT_EQ(view()->mode(), FileItemsView::Mode::list);
    EXPECT_EQ(view()->model()->rowCount(), 0);
    ASSERT_NE(section()->listUploadCard(), nullptr);
    EXPECT_TRUE(section()->listUploadCard()->isVisible());
    EXPECT_EQ(section()->viewToggle()->text(), QStringLiteral("List"));
}

TEST_F(MyItemsTest, BatchMembersNeverShowUpOnTheirOwnWithOrWithoutASearch)
{
    // Two members share the batch id, the batch item lists their ids, and one single PDF is
    // uploaded a day later.
    const QString batchId = QStringLiteral("6f1c2a9e-1111-4222-8333-944455556666");
    const FileItem a = add(QStringLiteral("scan-a.png"), QStringLiteral("image"), at(3), std::nullopt, batchId);
    const FileItem b = add(QStringLiteral("scan-b.png"), QStringLiteral("image"), at(3), std::nullopt, batchId);
    add(QStringLiteral("Bulk Upload (2 files)"), QStringLiteral("batch"), at(3, 11), std::nullopt, batchId,
        QStringList {a.id(), b.id()});
    add(QStringLiteral("scan-single.pdf"), QStringLiteral("pdf"), at(4));
    showScreen();
    // Only the single file and the batch are shown; newest first puts the March 4 PDF before the
    // batch uploaded March 3 at 11:00. The model has three rows because row 0 is the upload tile.
    ASSERT_EQ(screen->displayedItems().size(), 2);
    EXPECT_EQ(screen->displayedItems().at(0).name(), QStringLiteral("scan-single.pdf"));
    EXPECT_TRUE(screen->displayedItems().at(1).isBatch());
    EXPECT_EQ(view()->model()->rowCount(), 3);
    // Read back, a batch is named by its id; people see what the upload called it.
    EXPECT_EQ(
        view()->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Bulk Upload (2 files)"));
    EXPECT_EQ(view()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("scan-single.pdf"));

    // A search matching the members' names still shows no member alone.
    screen->searchController()->setText(QStringLiteral("scan-"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->displayedItems().size() == 1; }, 5000));
    EXPECT_EQ(names(screen->displayedItems()), QStringList {QStringLiteral("scan-single.pdf")});
}

TEST_F(MyItemsTest, TheSearchRunsOncePerTextChangeAndNotForCursorMoves)
{
    // The search also matches stored paths, which hold a random temporary folder name of letters
    // and digits: a query with a hyphen after two letters can only match the file names.
    add(QStringLiteral("zz-alpha.pdf"), QStringLiteral("pdf"), at(3));
    add(QStringLiteral("beta.pdf"), QStringLiteral("pdf"), at(4));
    showScreen();
    QLineEdit *search = screen->searchController();
    search->setFocus();
    // Typing four characters changes the text four times; the wait settles on the result for
    // "zz-a".
    QTest::keyClicks(search, QStringLiteral("zz-a"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return names(screen->displayedItems()) == QStringList {QStringLiteral("zz-alpha.pdf")}; }, 5000));
    waitIdle();
    // Stored behind the screen's back: a search would show it, a cursor move must not search.
    add(QStringLiteral("zz-later.pdf"), QStringLiteral("pdf"), at(5));
    // Home, Shift+End, a cursor placement and select-all move the cursor and selection without
    // changing the text.
    QTest::keyClick(search, Qt::Key_Home);
    QTest::keyClick(search, Qt::Key_End, Qt::ShiftModifier);
    search->setCursorPosition(1);
    search->selectAll();
    waitIdle(300);
    // The shown list is unchanged after the cursor moves.
    EXPECT_EQ(names(screen->displayedItems()), QStringList {QStringLiteral("zz-alpha.pdf")});
    // The next change of the text searches again.
    QTest::keyClick(search, Qt::Key_End);
    // Backspace leaves "zz-", which matches zz-alpha.pdf and zz-later.pdf but not beta.pdf; two
    // results show a fresh search ran and read the item stored behind the screen.
    QTest::keyClick(search, Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->displayedItems().size() == 2; }, 5000))
        << names(screen->displayedItems()).join(QLatin1Char(',')).toStdString();
}

TEST_F(MyItemsTest, NonAdjacentFilterDaysShowOnlyThoseDaysAndTheFilterSurvivesASortChange)
{
    // Two items on March 10, at 23:00 and 08:00, make the order within one day visible.
    add(QStringLiteral("day3.pdf"), QStringLiteral("pdf"), at(3));
    add(QStringLiteral("day5.pdf"), QStringLiteral("pdf"), at(5));
    add(QStringLiteral("day10-late.pdf"), QStringLiteral("pdf"), at(10, 23));
    add(QStringLiteral("day10.pdf"), QStringLiteral("pdf"), at(10, 8));
    showScreen();
    ASSERT_EQ(screen->displayedItems().size(), 4);

    // Through the real calendar dialog: two taps, then "Apply Filter".
    QTest::mouseClick(section()->dateFilterButton(), Qt::LeftButton);
    auto *dialog = waitForDialog<QDialog>(3000);
    ASSERT_NE(dialog, nullptr);
    auto *calendar = dialog->findChild<FilterCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->monthTitle(), QStringLiteral("March 2024"));
    // Tapping the 3rd and the 10th chooses those two days only, not the days between, so the March
    // 5 item drops out.
    calendar->_onDaySelected(QDate(2024, 3, 3));
    calendar->_onDaySelected(QDate(2024, 3, 10));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("calendarApply")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 2000));

    // Newest first: the 10th at 23:00, the 10th at 08:00, then the 3rd. The summary bar names the
    // span from the first to the last chosen day.
    EXPECT_EQ(names(screen->displayedItems()),
        (QStringList {QStringLiteral("day10-late.pdf"), QStringLiteral("day10.pdf"), QStringLiteral("day3.pdf")}));
    EXPECT_EQ(section()->summaryBar()->currentText(),
        QStringLiteral("Showing files uploaded from Mar 3, 2024 – Mar 10, 2024"));
    EXPECT_TRUE(section()->summaryBar()->isVisible());

    // Changing the sort keeps the filter and gives the reverse order, oldest first.
    screen->_changeSort(QStringLiteral("upload_date_asc"));
    EXPECT_EQ(names(screen->displayedItems()),
        (QStringList {QStringLiteral("day3.pdf"), QStringLiteral("day10.pdf"), QStringLiteral("day10-late.pdf")}));
    EXPECT_EQ(section()->sortButton()->text(), QStringLiteral("Upload Date (Oldest First)"));

    // Reopening shows the chosen days; tapping one again unchooses it.
    QTest::mouseClick(section()->dateFilterButton(), Qt::LeftButton);
    dialog = waitForDialog<QDialog>(3000);
    ASSERT_NE(dialog, nullptr);
    calendar = dialog->findChild<FilterCalendarWidget *>();
    // The calendar reopens with the two applied days chosen.
    EXPECT_EQ(calendar->selectedDates(), (QSet<QDate> {QDate(2024, 3, 3), QDate(2024, 3, 10)}));
    // Tapping the 10th again unchooses it, leaving one day, and the bar's wording changes from a
    // span to a single day.
    calendar->_onDaySelected(QDate(2024, 3, 10));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("calendarApply")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 2000));
    EXPECT_EQ(section()->summaryBar()->currentText(), QStringLiteral("Showing files uploaded on Mar 3, 2024"));

    // Clearing from the bar restores everything in the current order.
    QTest::mouseClick(section()->summaryBar()->clearButton(), Qt::LeftButton);
    // With the filter cleared all four come back, still oldest first, and no filter start remains.
    EXPECT_EQ(names(screen->displayedItems()),
        (QStringList {QStringLiteral("day3.pdf"), QStringLiteral("day5.pdf"), QStringLiteral("day10.pdf"),
            QStringLiteral("day10-late.pdf")}));
    EXPECT_FALSE(section()->summaryBar()->isVisible());
    EXPECT_FALSE(screen->filterStart().has_value());
}

TEST_F(MyItemsTest, CalendarPagesOnlyWithinTwoYearsEitherSide)
{
    // Today is June 15, 2026, so pages run from January 2024 to December 2028.
    FilterCalendarWidget calendar({}, QDate(2026, 6, 15));
    EXPECT_EQ(calendar.firstDay(), QDate(2024, 1, 1));
    EXPECT_EQ(calendar.lastDay(), QDate(2028, 12, 31));
    // Forty pages back from June 2026 would pass January 2024, and eighty forward would pass
    // December 2028; the titles show paging stops at each end.
    for (int i = 0; i < 40; ++i)
        calendar.pageBy(-1);
    EXPECT_EQ(calendar.monthTitle(), QStringLiteral("January 2024"));
    for (int i = 0; i < 80; ++i)
        calendar.pageBy(1);
    EXPECT_EQ(calendar.monthTitle(), QStringLiteral("December 2028"));
    // Applying with nothing chosen removes the filter, like "Clear".
    QSet<QDate> applied {QDate(2024, 1, 1)};
    QObject::connect(&calendar, &FilterCalendarWidget::applied, [&](const QSet<QDate> &d) { applied = d; });
    calendar._applyFilter();
    EXPECT_TRUE(applied.isEmpty());
}

TEST_F(MyItemsTest, OnlyTheCardsOnScreenAskForThumbnails)
{
    // One PNG is written and 300 symbolic links point at it, so each item has its own path while
    // the files stay cheap; upload times one second apart keep the order fixed.
    const QString png = writePng(QStringLiteral("photo.png"), {QStringLiteral("x")});
    for (int i = 0; i < 300; ++i) {
        const QString link = dir.path() + QStringLiteral("/photo-%1.png").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::link(png, link));
        add(QFileInfo(link).fileName(), QStringLiteral("image"), at(3).addSecs(i), std::nullopt, std::nullopt,
            std::nullopt, link);
    }
    showScreen();
    ASSERT_EQ(screen->displayedItems().size(), 300);
    // Waits for the first thumbnail, then for the loader to go idle, and counts the loads it
    // started: at 1280 × 860 only a few rows of the 300 cards are on screen, so fewer than 40
    // loads are expected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->thumbnails().cachedCount() > 0; }, 10000));
    screen->thumbnails().waitForIdle();
    QTest::qWait(100);
    const int started = screen->thumbnails().startedLoads();
    EXPECT_GT(started, 0);
    EXPECT_LT(started, 40) << "only the visible cards load";
}

TEST_F(MyItemsTest, EveryGridRowHoldsAsManyCardsAsItsWidthHasCellsFor)
{
    // Few cards: whether a scroll bar is needed depends on how many share a row.
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("note-%1.txt").arg(i), QStringLiteral("other"), at(3).addSecs(i));
    // With four notes and the upload tile there are five cells.
    showScreen();
    // Each width resizes the screen and lets the view lay itself out again before measuring.
    for (const int width : {1280, 1100, 1500, 900}) {
        SCOPED_TRACE(width);
        screen->resize(width, 860);
        waitIdle();
        const QSize cell = view()->gridSize();
        // A card's width, the cell less its spacing, stays within the view's maximum.
        EXPECT_LE(cell.width() - FileItemsView::kSpacing, FileItemsView::kMaxCardWidth);
        // Cells that fit the viewport, by integer division, must equal the cards sharing the first
        // card's top; with five cards present the equality can hold only at widths that fit five
        // or fewer per row.
        const int fits = view()->viewport()->width() / cell.width();
        const int top = view()->visualRect(view()->model()->index(0, 0)).top();
        int inFirstRow = 0;
        for (int row = 0; row < view()->model()->rowCount(); ++row)
            inFirstRow += view()->visualRect(view()->model()->index(row, 0)).top() == top ? 1 : 0;
        EXPECT_EQ(inFirstRow, fits) << "cell " << cell.width() << " in " << view()->viewport()->width();
    }
}

// ---- opening, copying, deleting ---------------------------------------------------------------

TEST_F(MyItemsTest, TappingAnOtherItemShowsTheInformationDialogWithTwoDecimals)
{
    const FileItem note = add(QStringLiteral("notes.txt"), QStringLiteral("other"), at(3), amount(1250));
    showScreen();
    ASSERT_EQ(screen->displayedItems().size(), 1);
    // By keyboard: the card is current, Enter opens it.
    view()->setFocus();
    // Row 1 is the note, since row 0 is the upload tile.
    view()->setCurrentIndex(view()->model()->index(1, 0));
    QTest::keyClick(view(), Qt::Key_Return);
    auto *dialog = waitForDialog<FileInfoDialog>(5000);
    ASSERT_NE(dialog, nullptr);
    QStringList lines;
    for (auto *l : dialog->findChildren<QLabel *>())
        lines << l->text();
    // 1250 cents is written with two decimals as $12.50.
    EXPECT_TRUE(lines.contains(QStringLiteral("Amount: $12.50"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Provider: Riverside Clinic")));
    // Either view count is accepted inside the dialog; after it closes the stored count is 1, so
    // opening the item counted one view.
    EXPECT_TRUE(lines.contains(QStringLiteral("Views: 1")) || lines.contains(QStringLiteral("Views: 0")));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openDialog<FileInfoDialog>(); }, 2000));
    EXPECT_EQ(TestDatabase::await(fileItems.getItemById(note.id()))->views(), 1);

    // A batch item without its member list behaves like a single item.
    FileItem::Fields odd;
    odd.id = QStringLiteral("9");
    odd.name = QStringLiteral("Odd");
    odd.type = QStringLiteral("batch");
    odd.path = QStringLiteral("batch://x");
    odd.uploadDate = at(3);
    EXPECT_FALSE(FileItem(odd).isBatch());
    EXPECT_EQ(FileInfoDialog::detailLines(FileItem(odd)).at(1), QStringLiteral("Type: batch"));
}

TEST_F(MyItemsTest, CopyLinkPutsThePathOnTheClipboard)
{
    // Quotes in the name check that the clipboard gets the stored path unchanged.
    const FileItem item = add(QStringLiteral("bill \"quoted\".pdf"), QStringLiteral("pdf"), at(3));
    showScreen();
    const QModelIndex index = view()->model()->index(1, 0);
    // FileCard::geometry gives the card's hit areas from its visual rect; clicking the centre of
    // copyLink presses that control.
    const FileCard::Geometry g = FileCard::geometry(view()->visualRect(index), item, false);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, g.copyLink.center().toPoint());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), item.path());
    EXPECT_EQ(noticeText(), QStringLiteral("Path copied to clipboard"));
}

TEST_F(MyItemsTest, DeletingAFileAsksFirstAndRemovesItsStoredCopy)
{
    const FileItem item = add(QStringLiteral("bill1.pdf"), QStringLiteral("pdf"), at(3));
    showScreen();
    const QModelIndex index = view()->model()->index(1, 0);
    const FileCard::Geometry g = FileCard::geometry(view()->visualRect(index), item, false);

    // "Cancel" changes nothing.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, g.remove.center().toPoint());
    auto *ask = waitForDialog<DeleteConfirmDialog>(3000);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Delete Medical Bill"));
    EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("deleteConfirmText"))->text(),
        QStringLiteral("Are you sure you want to delete \"bill1.pdf\"?\n\nThis will permanently delete the file and "
                       "all its data. This action cannot be undone."));
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("deleteCancel")), Qt::LeftButton);
    // After Cancel the wait gives any deletion time to happen; the file and the listed item are
    // still there.
    waitIdle(300);
    EXPECT_TRUE(QFileInfo::exists(item.path()));
    EXPECT_EQ(screen->displayedItems().size(), 1);

    // The second press of the remove area asks again, and Delete removes the stored file and the
    // listed item and leaves no progress dialog behind.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, g.remove.center().toPoint());
    ask = waitForDialog<DeleteConfirmDialog>(3000);
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("deleteConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitNotice(QStringLiteral("File deleted successfully"), 5000)) << noticeText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(item.path()));
    EXPECT_TRUE(screen->displayedItems().isEmpty());
    EXPECT_EQ(openDialog<ProgressDialog>(), nullptr);
}

TEST_F(MyItemsTest, DeletingABatchWhoseMembersAreGoneReportsFailureButRemovesTheBatch)
{
    const QString batchId = QStringLiteral("7a1c2a9e-1111-4222-8333-944455556666");
    // The two member ids were never stored, so deleting the members fails.
    const FileItem batch = add(QStringLiteral("Bulk Upload (2 files)"), QStringLiteral("batch"), at(3), std::nullopt,
        batchId, QStringList {QStringLiteral("9001"), QStringLiteral("9002")});
    showScreen();
    ASSERT_EQ(screen->displayedItems().size(), 1);
    screen->_handleDeleteFile(screen->displayedItems().first());
    auto *ask = waitForDialog<DeleteConfirmDialog>(3000);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Delete Batch Upload"));
    EXPECT_TRUE(ask->findChild<QLabel *>(QStringLiteral("deleteConfirmText"))
                    ->text()
                    .startsWith(QStringLiteral("Are you sure you want to delete this batch of 2 files?")));
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("deleteConfirm")), Qt::LeftButton);
    // Failure is reported, yet the batch record itself is gone from the store.
    ASSERT_TRUE(waitNotice(QStringLiteral("Failed to delete file"), 5000)) << noticeText().toStdString();
    EXPECT_FALSE(TestDatabase::await(fileItems.getItemById(batch.id())).has_value());
}

TEST_F(MyItemsTest, TappingABatchWhoseFilesAreMissingShowsTheOrangeNotice)
{
    const QString batchId = QStringLiteral("8a1c2a9e-1111-4222-8333-944455556666");
    // One member is stored and its file then removed; the other id, 424242, names no stored item.
    // The notice counts both as not found, and each gets its own log line.
    const FileItem member = add(QStringLiteral("gone.png"), QStringLiteral("image"), at(3), std::nullopt, batchId);
    QFile::remove(member.path());
    add(QStringLiteral("Bulk Upload (2 files)"), QStringLiteral("batch"), at(3), std::nullopt, batchId,
        QStringList {member.id(), QStringLiteral("424242")});
    showScreen();
    // The capture is created before the tap so the log lines the tap writes are collected.
    DebugLog::Capture cap;
    screen->_handleFileTap(screen->displayedItems().first());
    ASSERT_TRUE(waitNotice(QStringLiteral("Could not load batch files. 2 files not found."), 5000))
        << noticeText().toStdString();
    EXPECT_TRUE(cap.lines().contains(QStringLiteral("⚠️ Batch file item not found: 424242")));
    EXPECT_TRUE(cap.lines().contains(QStringLiteral("⚠️ Batch file does not exist: ") + member.path()));
}

// ---- uploads ------------------------------------------------------------------------------------

TEST_F(MyItemsTest, SinglePdfUploadGoesThroughBothDialogsToTheConfirmDialogAndSaves)
{
    // A one-page PDF with three text lines, named with a space, is the file the picker returns.
    const QString pdf = dir.path() + QStringLiteral("/picked/Clinic Bill.pdf");
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf,
        {{QStringLiteral("PROVIDER: Riverside Clinic"), QStringLiteral("DATE: 04/02/2024"),
            QStringLiteral("Total Due: $245.00")}},
        18));
    picked = {pdf};
    showScreen();
    // Every progress dialog that shows, however briefly (a repeated OCR run is answered at once).
    struct ShowWatch : QObject {
        QStringList texts;
        // Records the text of each ProgressDialog as it is shown and passes every event on;
        // returning false leaves delivery unchanged.
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                if (auto *p = qobject_cast<ProgressDialog *>(o))
                    texts << p->text();
            return false;
        }
    } watch;
    // Installed on the application, the filter sees Show events for every widget, so even a dialog
    // closed before the test could poll for it is recorded.
    qApp->installEventFilter(&watch);
    const QStringList &progressTexts = watch.texts;

    QTest::mouseClick(view()->uploadTile(), Qt::LeftButton);
    auto *confirm = waitForDialog<ConfirmExtractionDialog>(120000);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(pickerExtensions, UploadPipeline::kPickerExtensions);
    // Exactly two progress steps appear, in this order, and none is left open once the confirm
    // dialog is up.
    EXPECT_EQ(progressTexts, (QStringList {QStringLiteral("Processing file..."), QStringLiteral("Running OCR...")}));
    EXPECT_EQ(openDialog<ProgressDialog>(), nullptr);
    // The date and amount come from the PDF's text through OCR.
    EXPECT_EQ(confirm->dateField()->text(), QStringLiteral("04/02/2024"));
    EXPECT_EQ(confirm->amountField()->text(), QStringLiteral("245.00"));
    EXPECT_TRUE(confirm->findChild<QPlainTextEdit *>(QStringLiteral("confirmOcrText"))
                    ->toPlainText()
                    .contains(QStringLiteral("Riverside")));

    // The amount keeps only what reads as dollars and cents.
    confirm->amountField()->clear();
    // Typing 12.345 keeps 12.34, since a third decimal is refused; the stored amount is then 1234
    // cents.
    QTest::keyClicks(confirm->amountField(), QStringLiteral("12.345"));
    EXPECT_EQ(confirm->amountField()->text(), QStringLiteral("12.34"));
    // The provider's surrounding spaces are trimmed on save.
    confirm->providerField()->setText(QStringLiteral("  Confirmed Clinic  "));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("confirmSave")), Qt::LeftButton);
    ASSERT_TRUE(waitNotice(QStringLiteral("Bill saved successfully"), 10000)) << noticeText().toStdString();
    ASSERT_EQ(screen->displayedItems().size(), 1);
    const FileItem stored = screen->displayedItems().first();
    EXPECT_EQ(stored.name(), QStringLiteral("Clinic Bill.pdf"));
    ASSERT_TRUE(stored.parsed().has_value());
    EXPECT_EQ(stored.parsed()->provider(), QStringLiteral("Confirmed Clinic"));
    EXPECT_EQ(stored.parsed()->amountCents(), 1234);
    // Two rows: the upload tile and the stored bill.
    EXPECT_EQ(view()->model()->rowCount(), 2);
}

TEST_F(MyItemsTest, BackingOutOfTheConfirmDialogAddsNothing)
{
    const QString png = writePng(
        QStringLiteral("receipt.png"), {QStringLiteral("PROVIDER: Lakeside Lab"), QStringLiteral("Total Due: $80.00")});
    picked = {png};
    showScreen();
    // The upload starts directly rather than through the tile; the picker returns the PNG.
    screen->_handleUploadFile();
    auto *confirm = waitForDialog<ConfirmExtractionDialog>(120000);
    ASSERT_NE(confirm, nullptr);
    // Escape backs out of the confirm dialog: the notice says Not added, nothing is stored and no
    // notification is made.
    QTest::keyClick(confirm, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText() == QStringLiteral("Not added"); }, 10000))
        << noticeText().toStdString();
    EXPECT_TRUE(screen->displayedItems().isEmpty());
    EXPECT_TRUE(services.notifications.notifications().isEmpty());
}

TEST_F(MyItemsTest, ADropOfThreeFilesRunsAsABatchInThePanelAndEndsAsOneBatchItem)
{
    const QString a = writePng(QStringLiteral("a.png"), {QStringLiteral("Total Due: $10.00")});
    const QString b = writePng(QStringLiteral("b.png"), {QStringLiteral("Total Due: $20.00")});
    const QString c = writeFile(QStringLiteral("c.txt"), QByteArrayLiteral("plain"));
    showScreen();

    // A real drop event with a folder and a vanished path among the files: only files count.
    QMimeData mime;
    // The drop holds two PNGs, the temporary folder, a path that does not exist and a text file;
    // the batch keeps only the three files, in the order they were dropped.
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(b),
        QUrl::fromLocalFile(dir.path() + QStringLiteral("/nothing.png")), QUrl::fromLocalFile(c)});
    const QPoint where = screen->rect().center();
    // In a real drag Qt delivers a drop only after the enter event was accepted, so acceptance is
    // checked before the drop is sent.
    QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(screen.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(where), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(screen.get(), &drop);

    auto *panel = section()->uploadPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
    ASSERT_EQ(screen->uploadBatches().size(), 1);
    EXPECT_EQ(screen->uploadBatches().first()->files(), (QStringList {a, b, c}));
    // While the batch runs the header counts one batch and the active label shows; expanding
    // reveals the batch's cancel button.
    EXPECT_EQ(panel->headerText(), QStringLiteral("Uploads (1)"));
    EXPECT_TRUE(panel->findChild<QLabel *>(QStringLiteral("uploadSummaryActive"))->isVisible());
    QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("uploadSummaryExpand")), Qt::LeftButton);
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_NE(panel->findChild<QToolButton *>(QStringLiteral("batchCancel")), nullptr);

    // OCR of two images can take long, so up to three minutes are allowed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->uploadBatches().first()->isComplete(); }, 180000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->displayedItems().size() == 1; }, 10000));
    EXPECT_TRUE(screen->displayedItems().first().isBatch());
    // The batch's name counts all three files, the text file included; row 1 is the batch, row 0
    // the upload tile.
    EXPECT_EQ(view()->model()->index(1, 0).data(Qt::DisplayRole).toString(), QStringLiteral("Bulk Upload (3 files)"));
    // Once the batch has ended its cancel button goes and a footer Close appears.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel->findChild<QToolButton *>(QStringLiteral("batchCancel")) == nullptr; }, 2000));
    EXPECT_NE(panel->findChild<QPushButton *>(QStringLiteral("uploadSummaryFooterClose")), nullptr);
    // Previews: two pictures and the file icon of the text file.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !panel->isLoadingThumbnails(screen->uploadBatches().first()->id()); }, 5000));
    QStringList shows;
    for (auto *tile : panel->findChildren<QLabel *>(QStringLiteral("batchFileTile")))
        shows << tile->property("shows").toString();
    // The two pictures get previews and the text file gets the file icon, in dropped order.
    EXPECT_EQ(shows, (QStringList {QStringLiteral("preview"), QStringLiteral("preview"), QStringLiteral("file")}));

    // "Close" clears the ended batch away.
    QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("uploadSummaryClose")), Qt::LeftButton);
    // Close removes the ended batch and, with no batch left, the panel hides.
    EXPECT_TRUE(screen->uploadBatches().isEmpty());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(MyItemsTest, CancellingARunningBatchTurnsItsCardToFailed)
{
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << writePng(QStringLiteral("p%1.png").arg(i), {QStringLiteral("Total Due: $1%1.00").arg(i)});
    showScreen();
    // Four PNGs go straight to the drop handler, without drag events.
    screen->_handleFileDrop(files);
    auto *panel = section()->uploadPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
    panel->setExpanded(true);
    auto *cancel = panel->findChild<QToolButton *>(QStringLiteral("batchCancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    const auto batch = screen->uploadBatches().first();
    // The cancel marks the batch failed at once, with no wait, and its message is Upload
    // cancelled.
    EXPECT_TRUE(batch->hasError());
    EXPECT_EQ(batch->errorMessage(), QStringLiteral("Upload cancelled"));
    // The failed card with its error text appears after a rebuild, so the checks wait for it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->findChild<QLabel *>(QStringLiteral("batchErrorText")) != nullptr; }, 2000));
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("batchErrorText"))->text(), QStringLiteral("Upload cancelled"));
    // The old card goes at the next turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return panel->findChild<QToolButton *>(QStringLiteral("batchCancel")) == nullptr; }, 2000));
    EXPECT_NE(panel->findChild<QFrame *>(QStringLiteral("stat_Failed")), nullptr);
    // The file already started finishes; nothing after it is stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->pipeline().isProcessingDrop(); }, 120000));
    EXPECT_LE(TestDatabase::await(fileItems.searchItems(QString())).size(), 1);
}

// ---- keyboard and screen readers ----------------------------------------------------------------

TEST_F(MyItemsTest, SidebarEntriesAreNamedButtonsThatEnterAndSpaceChoose)
{
    showScreen();
    // The four entries must carry these accessible names in this order.
    const QStringList expected {QStringLiteral("Dashboard"), QStringLiteral("My Items"), QStringLiteral("Findings"),
        QStringLiteral("Settings")};
    QStringList named;
    for (auto *item : screen->sidebar()->navItems()) {
        named << item->accessibleName();
        EXPECT_EQ(item->focusPolicy(), Qt::StrongFocus);
    }
    EXPECT_EQ(named, expected);
    auto *settings = screen->sidebar()->navItems().at(3);
    settings->setFocus();
    // Return on Settings and Space on My Items each change the route, so the entries act as
    // buttons from the keyboard.
    QTest::keyClick(settings, Qt::Key_Return);
    EXPECT_EQ(screen->currentRoute(), QStringLiteral("settings"));
    auto *items = screen->sidebar()->navItems().at(1);
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Space);
    EXPECT_EQ(screen->currentRoute(), QStringLiteral("my_items"));
}

// ---- thumbnails and hostile files -------------------------------------------------------------

quint32 crc32(const QByteArray &data)
{
    // Bitwise CRC-32 as PNG chunks carry it, starting from all ones and inverted at the end; 0u -
    // (c & 1u) is all ones when the low bit is set and zero otherwise, so the constant is XORed in
    // without a branch.
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// One PNG chunk: the data's length big-endian (QDataStream's default byte order), the
// four-character type, the data, then the CRC over type and data.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(data.size());
    const QByteArray body = QByteArray(type, 4) + data;
    s.writeRawData(body.constData(), int(body.size()));
    s << crc32(body);
    return out;
}

/// A PNG claiming 20000 × 20000 RGBA pixels with only a little data behind it.
QByteArray hugePng()
{
    QByteArray ihdr;
    QDataStream s(&ihdr, QIODevice::WriteOnly);
    // IHDR fields in order: width and height of 20000, bit depth 8, colour type 6, then
    // compression, filter and interlace at 0.
    s << quint32(20000) << quint32(20000) << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    // Each row of 20000 four-byte pixels takes 80000 bytes plus one filter byte, so this is image
    // data for only four rows.
    const QByteArray rows(80001 * 4, '\0');
    // qCompress puts a four-byte length before the zlib stream; mid(4) drops it, leaving the zlib
    // data IDAT holds.
    const QByteArray zlib = qCompress(rows).mid(4);
    // The PNG signature, then the header, the data and the end chunk.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

TEST(ThumbnailLoaderTest, ScalesTheLongerSideToTheTarget)
{
    struct Case {
        QSize source;
        int target;
        QSize expected;
    };
    // Each case scales the longer side to the target and the other side in proportion: 1600 × 1200
    // to 64 gives 64 × 48. 10000 × 3 scaled to 64 works out to 0.0192 high and comes back as 1, so
    // a side does not drop to zero.
    for (const Case &c : {Case {{1600, 1200}, 400, {400, 300}}, Case {{1600, 1200}, 64, {64, 48}},
             Case {{1200, 1600}, 400, {300, 400}}, Case {{1200, 1600}, 64, {48, 64}},
             Case {{500, 500}, 400, {400, 400}}, Case {{500, 500}, 64, {64, 64}}, Case {{10000, 3}, 64, {64, 1}}}) {
        EXPECT_EQ(ThumbnailLoader::scaledSize(c.source, c.target), c.expected)
            << c.source.width() << "x" << c.source.height();
    }
}

TEST(ThumbnailLoaderTest, EmptyCorruptAndOversizedImagesGiveNoThumbnailAndRealOnesDo)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Empty, corrupt, oversized and missing files each give a null image instead of a thumbnail;
    // the oversized one claims 20000 × 20000.
    EXPECT_TRUE(ThumbnailLoader::decodeScaled(write(QStringLiteral("empty.png"), {}), 400).isNull());
    EXPECT_TRUE(
        ThumbnailLoader::decodeScaled(write(QStringLiteral("corrupt.png"), QByteArray("\x89PNG garbage", 12)), 400)
            .isNull());
    EXPECT_TRUE(ThumbnailLoader::decodeScaled(write(QStringLiteral("huge.png"), hugePng()), 400).isNull());
    EXPECT_TRUE(ThumbnailLoader::decodeScaled(dir.filePath(QStringLiteral("missing.png")), 400).isNull());
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    // Named .jpg, stored as PNG: the content decides.
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(path, "PNG"));
    // 1600 × 1200 gives 400 × 300 at 400 and 64 × 48 at 64, the sizes scaledSize gives.
    EXPECT_EQ(ThumbnailLoader::decodeScaled(path, 400).size(), QSize(400, 300));
    EXPECT_EQ(ThumbnailLoader::decodeScaled(path, 64).size(), QSize(64, 48));
}

// Every chip's text reads on its own tint over the card, in both themes.
TEST(FileItemTextsTest, ChipTextsReadOnTheirTintInBothThemes)
{
    const QRgb chipColours[] = {0xFF6A7FDB, AppPalette::errorRed, AppPalette::successGreen, 0xFFFF9800};
    for (const bool dark : {false, true}) {
        for (const QRgb colour : chipColours) {
            // Each chip's tint is its colour at 16 % opacity laid over the theme's card colour;
            // the chip's text colour must reach the minimum contrast ratio against that result.
            const QRgb ground
                = AppContrast::over(AppPalette::withOpacity(colour, 0.16), ItemPaintKit::cardColour(dark).rgb());
            EXPECT_GE(AppContrast::ratio(ItemPaintKit::chipTextColour(colour, dark), ground), AppContrast::kMinimumText)
                << (dark ? "dark " : "light ") << std::hex << colour;
        }
    }
}

// What a card leads with: the provider, then amount, service date and file name; dates and money
// as every screen writes them.
TEST(FileItemTextsTest, CardsSayProviderAmountAndServiceDate)
{
    // Builds an item with the same name, path and upload date each time; only provider, amount and
    // service date vary.
    const auto make = [](std::optional<QString> provider, std::optional<qint64> cents, QDate service) {
        FileItem::Fields f;
        f.id = QStringLiteral("7");
        f.name = QStringLiteral("scan_0042.png");
        f.type = QStringLiteral("image");
        f.path = QStringLiteral("/vault/_BillingDocs/2024-07-15/scan_0042.png");
        f.serviceDate = service;
        f.uploadDate = QDateTime(QDate(2026, 12, 17), QTime(9, 0));
        ParsedFields::Fields read;
        read.provider = provider;
        read.amountCents = cents;
        f.parsed = ParsedFields(read);
        return FileItem(f);
    };
    const QDate july(2024, 7, 15);
    const QString day = DisplayFormat::date(july);
    // 664000 cents is written $6,640.00, with a thousands separator.
    const FileItem full = make(QStringLiteral("Valley Clinic"), 664000, july);
    EXPECT_EQ(FileItemTexts::title(full), QStringLiteral("Valley Clinic"));
    EXPECT_EQ(
        FileItemTexts::summaryLine(full), QStringLiteral("$6,640.00 · ") + day + QStringLiteral(" · scan_0042.png"));
    // No provider read: the file's name leads and is not said twice.
    const FileItem unnamed = make(std::nullopt, 1250, july);
    EXPECT_EQ(FileItemTexts::title(unnamed), QStringLiteral("scan_0042.png"));
    EXPECT_EQ(FileItemTexts::summaryLine(unnamed), QStringLiteral("$12.50 · ") + day);
    // A blank provider counts as none; no amount is said so.
    const FileItem blank = make(QStringLiteral("  "), std::nullopt, QDate());
    EXPECT_EQ(FileItemTexts::title(blank), QStringLiteral("scan_0042.png"));
    EXPECT_EQ(FileItemTexts::summaryLine(blank), QStringLiteral("No amount read"));
    // The upload's day as every date is written, never "Today" or "3 days ago".
    EXPECT_EQ(FileItemTexts::importDate(full.uploadDate()), DisplayFormat::date(QDate(2026, 12, 17)));
    EXPECT_TRUE(FileItemTexts::accessibleDescription(full).contains(QStringLiteral("Valley Clinic")));
    EXPECT_TRUE(FileItemTexts::accessibleDescription(full).contains(QStringLiteral("service date ") + day));
}

} // namespace

// ---- pictures for looking at (only when TALLYWICK_SCREENSHOT_DIR is set) -----------------------

namespace shots {

QImage photo(int seed)
{
    // A 1600 × 1200 page whose background shifts with the seed: seed 0 gives (230, 220, 200), seed
    // 2 gives (190, 220, 220).
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(230 - seed * 20, 220, 200 + seed * 10));
    QPainter p(&image);
    p.setPen(QColor(50, 50, 60));
    QFont f;
    f.setPixelSize(60);
    p.setFont(f);
    for (int i = 0; i < 12; ++i)
        p.drawText(80, 120 + i * 90, QStringLiteral("STATEMENT  line %1   $%2.00").arg(i).arg(40 + i * seed));
    return image;
}

} // namespace shots

TEST_F(MyItemsTest, Screenshots)
{
    // Runs only when the variable names a folder; otherwise the test is skipped.
    const QString out = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "TALLYWICK_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos << dir.path() + QStringLiteral("/photo%1.jpg").arg(i);
        ASSERT_TRUE(shots::photo(i).save(photos.last(), "JPG"));
    }
    const QString batchId = QStringLiteral("9a1c2a9e-1111-4222-8333-944455556666");
    QStringList members;
    // Five symbolic links cycle through the three photos (i % 3) and are stored as members of one
    // batch, whose item lists their ids.
    for (int i = 0; i < 5; ++i) {
        const QString link = dir.path() + QStringLiteral("/scan-%1.jpg").arg(i);
        ASSERT_TRUE(QFile::link(photos[i % 3], link));
        members << add(QStringLiteral("scan-%1.jpg").arg(i), QStringLiteral("image"), at(12), std::nullopt, batchId,
            std::nullopt, link)
                       .id();
    }
    add(QStringLiteral("Bulk Upload (5 files)"), QStringLiteral("batch"), at(12, 11), std::nullopt, batchId, members);
    add(QStringLiteral("Riverside Clinic statement.pdf"), QStringLiteral("pdf"), at(14, 9), amount(24500));
    add(QStringLiteral("knee x-ray invoice.jpg"), QStringLiteral("image"), at(13),
        amount(128050, QStringLiteral("Hill Imaging")), std::nullopt, std::nullopt, photos[1]);
    add(QStringLiteral("pharmacy receipt.png"), QStringLiteral("image"), at(1), std::nullopt, std::nullopt,
        std::nullopt, photos[2]);
    add(QStringLiteral("insurance letter.txt"), QStringLiteral("other"), at(2));
    // services.now is also passed to the confirm dialog below as its date.
    services.now = QDateTime(QDate(2024, 3, 14), QTime(15, 0));

    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString theme = dark ? QStringLiteral("dark_") : QStringLiteral("light_");
        // Before each grab the lambda waits for layout, lets the thumbnail loader go idle and
        // waits again, so pictures are in place; file names carry the theme prefix.
        const auto save = [&](QWidget &w, const QString &name) {
            QTest::qWait(400);
            screen->thumbnails().waitForIdle();
            QTest::qWait(150);
            EXPECT_TRUE(w.grab().save(out + QLatin1Char('/') + theme + name + QStringLiteral(".png")));
        };
        showScreen();
        save(*screen, QStringLiteral("my_items_grid"));
        // Toggled twice: to list for the second picture, then back to grid for those after.
        screen->_toggleView();
        save(*screen, QStringLiteral("my_items_list"));
        screen->_toggleView();

        UploadSummaryPanel panel;
        // Three batches in three states: one at 1 of 3, one complete at 8 of 8 and one marked
        // cancelled.
        auto running
            = std::make_shared<UploadBatch>(QStringList {photos[0], photos[1], dir.path() + QStringLiteral("/a.pdf")});
        running->updateProgress(1, 3);
        auto done = std::make_shared<UploadBatch>(
            QStringList {photos[0], photos[1], photos[2], photos[0], photos[1], photos[2], photos[0], photos[1]});
        done->updateProgress(8, 8);
        done->markComplete();
        auto cancelled = std::make_shared<UploadBatch>(QStringList {photos[2], photos[0]});
        cancelled->markError(QStringLiteral("Upload cancelled"));
        panel.resize(980, 200);
        panel.setBatches({done, running, cancelled});
        panel.setExpanded(true);
        panel.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.isLoadingThumbnails(done->id()); }, 5000));
        // adjustSize, then the width held at 980 and the height taken from the size hint, so the
        // expanded panel is grabbed whole.
        panel.adjustSize();
        panel.resize(980, panel.sizeHint().height());
        save(panel, QStringLiteral("upload_panel_expanded"));

        ConfirmExtractionDialog confirm(
            QStringLiteral(
                "RIVERSIDE CLINIC\nPatient statement\nDATE: 04/02/2024\nCPT 99213 Office visit\nTotal Due: $245.00"),
            amount(24500), services.now, nullptr);
        confirm.show();
        save(confirm, QStringLiteral("confirm_dialog"));

        FilterCalendarWidget calendar({QDate(2024, 3, 3), QDate(2024, 3, 10)}, QDate(2024, 3, 14));
        calendar.show();
        save(calendar, QStringLiteral("calendar"));
        // A filter of March 12 to 14 for the filtered picture, then an empty set to remove it.
        screen->_onDateFilterApplied({QDate(2024, 3, 12), QDate(2024, 3, 14)});
        save(*screen, QStringLiteral("my_items_filtered"));
        screen->_onDateFilterApplied({});

        DeleteConfirmDialog ask(QStringLiteral("Delete Medical Bill"),
            QStringLiteral("Are you sure you want to delete \"Riverside Clinic statement.pdf\"?\n\nThis will "
                           "permanently delete the file and all its data. This action cannot be undone."),
            nullptr);
        ask.show();
        save(ask, QStringLiteral("delete_confirm"));
        // The screen goes each pass so the next pass builds a new one under the other theme.
        screen.reset();
    }
    // The light theme is restored for whatever runs afterwards.
    AppTheme::apply(false);
}
