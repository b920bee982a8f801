// The findings view over a real store: list states, filters from every control, the audit run,
// deletes, exports and printing, and the flag cards it shows.
#include "models/flag_type_table.h"
#include "ui/flags_fixture.h"

#include "design_system/app_theme.h"
#include "services/vault/local_vault_service.h"
#include "ui/findings/audit_run_section.h"
#include "ui/findings/audit_summary_panel.h"
#include "ui/findings/filter_calendar_widget.h"
#include "ui/findings/flag_card.h"
#include "ui/findings/flag_filter_bar.h"
#include "ui/findings/flag_list_view.h"
#include "ui/viewer/file_preview_thumbnail.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Collects the ids of the flags that pass the current filters, in display order, so tests can
// compare both which flags are shown and how they are sorted.
QList<qint64> shownIds(const FlagsContentWidget &view)
{
    QList<qint64> ids;
    for (const auto &f : view.filteredFlags())
        ids << f.id;
    return ids;
}

// Reads the count heading (e.g. "Findings (4)") by its object name; tests use it to check that the
// count follows the filtered list, not the stored one.
QString heading(const FlagsContentWidget &view)
{
    return view.findChild<QLabel *>(QStringLiteral("detectedIssuesHeading"))->text();
}

// With no flags and no run yet, the list reports "empty": the search bar is hidden, export is off,
// and only the audit button can be used.
TEST_F(FlagsFixture, EmptyStoreShowsAllClearBeforeAnyAudit)
{
    auto &v = open();
    // The state is read right after open() returns, with no wait, so the empty state must already
    // be set by the first load.
    EXPECT_EQ(v.listState(), QStringLiteral("empty"));
    EXPECT_FALSE(v.findChild<QWidget *>(QStringLiteral("flagSearchBar"))->isVisible());
    EXPECT_FALSE(v.findChild<QPushButton *>(QStringLiteral("walkthrough_export"))->isEnabled());
    EXPECT_TRUE(v.findChild<QPushButton *>(QStringLiteral("walkthrough_run_audit"))->isEnabled());
    EXPECT_EQ(v.findChild<QPushButton *>(QStringLiteral("walkthrough_run_audit"))->text(), QStringLiteral("Run Audit"));
}

// Four flags: "eob" appears in two type names and, with different case, in one reason.
// DOUBLE_CHARGE has it in neither, so three flags should remain.
TEST_F(FlagsFixture, SearchForEobKeepsTypeAndDetailMatchesWhileTyping)
{
    addFlag({QStringLiteral("MISSING_EOB"), std::nullopt});
    addFlag({QStringLiteral("EOB_MISMATCH"), QStringLiteral(R"({"reason":"x"})")});
    addFlag({QStringLiteral("DUPLICATE"), QStringLiteral(R"({"reason":"Same as the Eob of"})")});
    addFlag({QStringLiteral("DOUBLE_CHARGE"), QStringLiteral(R"({"reason":"twice"})")});
    auto &v = open();
    EXPECT_EQ(v.listState(), QStringLiteral("list"));
    EXPECT_EQ(heading(v), QStringLiteral("Findings (4)"));
    // Typing sends one key at a time, and the tests below wait for the list, so filtering may land
    // after the typing ends.
    QTest::keyClicks(v.searchField(), QStringLiteral("eob"));
    // Newest first: MISSING_EOB (1), EOB_MISMATCH (2) and the DUPLICATE whose reason reads "Same
    // as the Eob of" (3) match; DOUBLE_CHARGE (4) does not.
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {3, 2, 1}));
    EXPECT_EQ(heading(v), QStringLiteral("Findings (3)"));
    // The new letters are added to the text already there, giving "eobzz". Nothing matches, so the
    // state becomes "noMatch" rather than "empty".
    QTest::keyClicks(v.searchField(), QStringLiteral("zz"));
    ASSERT_EVENTUALLY_EQ(v.listState(), QStringLiteral("noMatch"));
    v.searchField()->clear();
    ASSERT_EVENTUALLY_EQ(shownIds(v).size(), 4);
}

// The three times set the bounds. Id 1 is at midnight starting d1-1, id 2 at noon that day, and id
// 3 at midnight starting d1+3.
TEST_F(FlagsFixture, DateFilterFromThePickerUsesDayWideExclusiveBounds)
{
    const QDate d1(2024, 3, 10);
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt, QDateTime(d1.addDays(-1), QTime(0, 0))});
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt, QDateTime(d1.addDays(-1), QTime(12, 0))});
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt, QDateTime(d1.addDays(3), QTime(0, 0))});
    auto &v = open();
    std::optional<QDate> shownStart;
    // The picker is replaced by a lambda that records the start date it was opened with. It then
    // calls apply at once, as if the user picked those days.
    v.setDatePicker(
        [&](QWidget *, std::optional<QDate> start, std::optional<QDate>, std::function<void(QList<QDate>)> apply) {
            shownStart = start;
            apply({d1.addDays(2), d1}); // any order: the earliest and latest are the bounds
        });
    auto *dateButton = v.findChild<QPushButton *>(QStringLiteral("dateFilterButton"));
    QTest::mouseClick(dateButton, Qt::LeftButton);
    // Only id 2 is kept. Ids 1 and 3 sit exactly on the midnights a day outside the range
    // d1..d1+2, so the view must exclude both of those instants.
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {2}));
    // While a date filter is active the button reads "Date Filter". With no filter it reads
    // "Filter by Date", as checked at the end.
    EXPECT_EQ(dateButton->text(), QStringLiteral("Date Filter"));
    // The picker opens on the chosen range; an empty choice clears it.
    v.setDatePicker(
        [&](QWidget *, std::optional<QDate> start, std::optional<QDate>, std::function<void(QList<QDate>)> apply) {
            shownStart = start;
            apply({});
        });
    QTest::mouseClick(dateButton, Qt::LeftButton);
    // Although the dates went in as {d1+2, d1}, the picker reopens with start d1, the earlier one.
    EXPECT_EQ(shownStart, std::optional<QDate>(d1));
    ASSERT_EVENTUALLY_EQ(shownIds(v).size(), 3);
    EXPECT_EQ(dateButton->text(), QStringLiteral("Filter by Date"));
}

TEST_F(FlagsFixture, DateFilterButtonOpensTheSharedCalendarOnTheChosenRange)
{
    const QDate d1(2024, 3, 10);
    // Id 1 is at noon on d1-1, inside the widened range. Id 2 is at 09:00 on d1+5, outside it.
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt, QDateTime(d1.addDays(-1), QTime(12, 0))});
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt, QDateTime(d1.addDays(5), QTime(9, 0))});
    auto &v = open();
    auto *dateButton = v.findChild<QPushButton *>(QStringLiteral("dateFilterButton"));
    // Returns the calendar only when the click opened a visible dialog with the expected object
    // name and accessible name; otherwise nullptr, which the ASSERT_NE catches.
    const auto openCalendar = [&]() -> FilterCalendarWidget * {
        QTest::mouseClick(dateButton, Qt::LeftButton);
        auto *dialog = v.findChild<QDialog *>(QStringLiteral("filterCalendarDialog"));
        if (!dialog || !dialog->isVisible() || dialog->accessibleName() != QLatin1String("Filter by Date"))
            return nullptr;
        return dialog->findChild<FilterCalendarWidget *>();
    };
    FilterCalendarWidget *calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->selectedDates().isEmpty());
    // The days are picked in reverse order; only the earliest and latest are kept as bounds.
    calendar->_onDaySelected(d1.addDays(2));
    calendar->_onDaySelected(d1);
    calendar->_applyFilter();
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {1}));
    EXPECT_EQ(dateButton->text(), QStringLiteral("Date Filter"));
    // Applying closes and removes the dialog, so the next click must build a new one.
    ASSERT_EVENTUALLY(!v.findChild<QDialog *>(QStringLiteral("filterCalendarDialog")));

    // It opens again on the bounds; "Clear" lifts the filter.
    calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    // The new dialog holds just the two bounds, not the days between them.
    EXPECT_EQ(calendar->selectedDates(), (QSet<QDate> {d1, d1.addDays(2)}));
    calendar->_clearFilter();
    ASSERT_EVENTUALLY_EQ(shownIds(v).size(), 2);
    EXPECT_EQ(dateButton->text(), QStringLiteral("Filter by Date"));
}

// onFilterByType is the entry the summary panel uses. It must accept a type that has no entry in
// the type menu.
TEST_F(FlagsFixture, TypeFilterFromThePanelThatTheMenuDoesNotListStillFilters)
{
    // Only stores of older versions hold this type; the menu lists what an audit writes.
    addFlag({QStringLiteral("AMOUNT_MISMATCH"), std::nullopt});
    addFlag({QStringLiteral("MISSING_EOB"), std::nullopt});
    auto &v = open();
    v.onFilterByType(QStringLiteral("AMOUNT_MISMATCH"));
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {1}));
    auto *menu = v.findChild<QComboBox *>(QStringLiteral("typeMenu"));
    // The menu has no entry for this type, so it selects nothing (-1). Its placeholder shows the
    // type's title instead.
    EXPECT_EQ(menu->currentIndex(), -1);
    EXPECT_EQ(menu->placeholderText(), QStringLiteral("Filter: Amount Mismatch"));
    // The empty text clears the filter.
    v.onFilterByType(QString());
    ASSERT_EVENTUALLY_EQ(shownIds(v).size(), 2);
    EXPECT_EQ(menu->placeholderText(), QStringLiteral("Filter: All"));
    // The menu's own entries.
    menu->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox sends only for user choices, so the
    // test emits it to act like a click. Entry 1 is "Missing EOB", which keeps id 2.
    Q_EMIT menu->activated(1);
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {2}));
}

// Creation times are 2024-05-01 (id 1), 2023-01-01 (id 2) and 2024-02-01 (id 3). Sorting by time
// would give 1, 3, 2, yet the list shows 3, 2, 1.
TEST_F(FlagsFixture, SortDateOrdersByIdWhateverTheCreationTimes)
{
    addFlag({QStringLiteral("MISSING_EOB"), std::nullopt, QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt, QDateTime(QDate(2023, 1, 1), QTime(9, 0))});
    addFlag({QStringLiteral("DOUBLE_CHARGE"), std::nullopt, QDateTime(QDate(2024, 2, 1), QTime(9, 0))});
    auto &v = open();
    EXPECT_EQ(shownIds(v), (QList<qint64> {3, 2, 1}));
    auto *sort = v.findChild<QComboBox *>(QStringLiteral("sortMenu"));
    // Entry 1 of the sort menu sorts by type.
    sort->setCurrentIndex(1);
    Q_EMIT sort->activated(1);
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {3, 2, 1})); // DOUBLE_CHARGE, DUPLICATE, MISSING_EOB
    // This row is written straight to the store, so it appears only after the explicit _loadFlags.
    addFlag({QStringLiteral("AMOUNT_MISMATCH"), std::nullopt});
    v.setSortBy(QStringLiteral("Type"));
    v._loadFlags();
    // Type order puts AMOUNT_MISMATCH (4) before DOUBLE_CHARGE (3), DUPLICATE (2) and MISSING_EOB
    // (1), which again matches descending ids.
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {4, 3, 2, 1}));
    v.setSortBy(QStringLiteral("Date"));
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {4, 3, 2, 1}));
    // Changing the sort through setSortBy also updates the menu's text.
    EXPECT_EQ(sort->currentText(), QStringLiteral("Sort: Date"));
}

// Without bills, the run stops before it starts. It shows a notice, sets no stage and never
// reveals the progress section.
TEST_F(FlagsFixture, AuditWithNoBillsStartsNothing)
{
    auto &v = open();
    QTest::mouseClick(v.findChild<QPushButton *>(QStringLiteral("walkthrough_run_audit")), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(notices(), QStringLiteral("No bills uploaded. Please upload bills before running an audit."));
    EXPECT_FALSE(v.isRunningAudit());
    EXPECT_EQ(v.auditStage(), QString());
    EXPECT_FALSE(v.findChild<QWidget *>(QStringLiteral("auditProgressSection"))->isVisible());
}

// Two bills on the same visit date. The view starts empty, and the run must not flash the empty
// state or the search bar while it works.
TEST_F(FlagsFixture, AuditRunSuppressesTheEmptyStateThenShowsFlagsAndPanel)
{
    addBill(QStringLiteral("2024-03-07"));
    addBill(QStringLiteral("2024-03-07"));
    auto &v = open(1280);
    ASSERT_EQ(v.listState(), QStringLiteral("empty"));
    int progressCalls = 0;
    bool emptyShownWhileRunning = false;
    bool searchShownWhileRunning = false;
    QString headingWhileRunning;
    // Called for every progress step. Each flag is set if the wrong state is seen even once. The
    // run button must stay disabled and show its running text throughout.
    QObject::connect(&v, &FlagsContentWidget::auditProgressed, &v, [&](double, const QString &) {
        ++progressCalls;
        emptyShownWhileRunning |= v.listState() == QLatin1String("empty");
        searchShownWhileRunning |= v.findChild<QWidget *>(QStringLiteral("flagSearchBar"))->isVisible();
        // The heading is recorded only while the run shows the list and no flags exist yet. At
        // that point it should read zero rather than an empty state.
        if (v.listState() == QLatin1String("list") && v.allFlags().empty())
            headingWhileRunning = heading(v);
        EXPECT_TRUE(v.isRunningAudit());
        EXPECT_FALSE(v.findChild<QPushButton *>(QStringLiteral("walkthrough_run_audit"))->isEnabled());
        EXPECT_EQ(v.findChild<QPushButton *>(QStringLiteral("walkthrough_run_audit"))->text(),
            QStringLiteral("Running Audit..."));
    });
    // Watched before the key press: when the store answers at once the whole run can end inside it.
    QSignalSpy finished(&v, &FlagsContentWidget::auditFinished);
    // By keyboard, as a person would.
    auto *run = v.findChild<QPushButton *>(QStringLiteral("walkthrough_run_audit"));
    // Space on a focused QPushButton clicks it, like a keyboard user would.
    run->setFocus();
    QTest::keyClick(run, Qt::Key_Space);
    // The wait allows up to 20 seconds.
    ASSERT_EVENTUALLY_EQ_WITHIN(finished.size(), 1, 20000);
    // More than two progress callbacks, so the run reports several stages rather than only a start
    // and an end.
    EXPECT_GT(progressCalls, 2);
    EXPECT_FALSE(emptyShownWhileRunning);
    EXPECT_FALSE(searchShownWhileRunning);
    EXPECT_EQ(headingWhileRunning, QStringLiteral("Findings (0)"));
    // Two bills without EOBs, and a duplicate pair of them.
    EXPECT_FALSE(v.isRunningAudit());
    // Finished means full progress and the "Complete!" stage, even though the label below shows
    // other text.
    EXPECT_EQ(v.auditProgress(), 1.0);
    EXPECT_EQ(v.auditStage(), QStringLiteral("Complete!"));
    // The finished run says so in words, not "Processing…" under a full ring.
    EXPECT_EQ(v.findChild<QLabel *>(QStringLiteral("auditStage"))->text(), QStringLiteral("Audit complete"));
    EXPECT_EQ(v.findChild<QLabel *>(QStringLiteral("auditProgressText"))->text(),
        QStringLiteral("The findings are listed below."));
    // The log marks finished steps with a check mark.
    EXPECT_TRUE(v.auditLog().contains(QStringLiteral("✓")));
    EXPECT_GE(v.allFlags().size(), 2u);
    ASSERT_EVENTUALLY_EQ(v.listState(), QStringLiteral("list"));
    // A finished run opens the summary panel and keeps the progress section and its log on screen.
    // The log toggle then offers to hide it.
    EXPECT_TRUE(v.showSummaryPanel());
    ASSERT_TRUE(v.summaryPanel());
    EXPECT_TRUE(v.findChild<QWidget *>(QStringLiteral("summaryPanelHolder"))->isVisible());
    EXPECT_TRUE(v.findChild<QWidget *>(QStringLiteral("auditProgressSection"))->isVisible());
    EXPECT_EQ(v.findChild<QPushButton *>(QStringLiteral("auditLogToggle"))->text(), QStringLiteral("Hide Audit Log"));
    // totalBills counts the two bills added before the run.
    EXPECT_EQ(v.totalBills(), 2);
}

// The window is 1000 wide. At that width the panel sits over the right of the page instead of
// beside it, and it stays until the user closes it.
TEST_F(FlagsFixture, PanelStaysUntilClosedBesideOrOverThePageAndComesBack)
{
    addBill();
    auto &v = open(1000);
    ASSERT_EQ(window->width(), 1000);
    QSignalSpy finished(&v, &FlagsContentWidget::auditFinished);
    // The run is started directly, without a click.
    v._runAudit();
    ASSERT_EVENTUALLY_EQ_WITHIN(finished.size(), 1, 20000);
    auto *holder = v.findChild<QWidget *>(QStringLiteral("summaryPanelHolder"));
    EXPECT_TRUE(v.showSummaryPanel());
    EXPECT_EQ(window->width(), 1000); // the run never widens the window
    // Narrow: over the right side of the page, whole.
    ASSERT_EVENTUALLY(holder->isVisible());
    // The holder's right edge matches the view's right edge, so the panel sits over the page.
    EXPECT_EQ(holder->geometry().right(), v.rect().right());
    // Widening to 1100 must keep the panel shown, whatever layout the new width uses.
    window->resize(1100, 860);
    ASSERT_EVENTUALLY(holder->isVisible());
    // It does not go away by itself.
    QTest::qWait(1500);
    EXPECT_TRUE(holder->isVisible());
    EXPECT_TRUE(v.showSummaryPanel());
    auto *show = v.findChild<QPushButton *>(QStringLiteral("showSummaryButton"));
    ASSERT_TRUE(show);
    // The button that brings the panel back is hidden while the panel is shown.
    EXPECT_FALSE(show->isVisible());
    // Closed, it can be brought back without running the audit again.
    v.summaryPanel()->findChild<QToolButton *>(QStringLiteral("dismissButton"))->click();
    ASSERT_EVENTUALLY(!holder->isVisible());
    ASSERT_EVENTUALLY(show->isVisible());
    show->click();
    ASSERT_EVENTUALLY(holder->isVisible());
    // Bringing the panel back does not start a new audit; the finished count is still one.
    EXPECT_EQ(finished.size(), 1);
}

// The fixture records each confirmation it is asked as "title|text" in asked. It answers with the
// value in answer.
TEST_F(FlagsFixture, DeletingAfterConfirmationReloadsAndTheLastShowsAllClear)
{
    addFlag({QStringLiteral("DUPLICATE"), QStringLiteral(R"({"reason":"r"})")});
    auto &v = open();
    auto *card = v.flagList()->cardForRow(0);
    ASSERT_TRUE(card);
    // The first click is declined, so the flag must remain.
    answer = false;
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(),
        QStringLiteral("Delete Finding|Are you sure you want to delete this \"Duplicate\" finding?\n\n"
                       "This action cannot be undone."));
    // The short wait gives any deferred reload a chance to run before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(v.allFlags().size(), 1u);
    answer = true;
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    // Deleting the only flag reloads the list into the all-clear empty state and shows a notice.
    ASSERT_EVENTUALLY_EQ(v.listState(), QStringLiteral("empty"));
    EXPECT_TRUE(v.allFlags().empty());
    ASSERT_EVENTUALLY_EQ(notices(), QStringLiteral("Finding deleted"));
}

// 2000 flags alternate between a known type (odd i) and an unknown one (even i), each on bill
// 100+i. The list must build only the cards that are on screen.
TEST_F(FlagsFixture, CardsAreNamedByTypeAndBillAndOnlyVisibleOnesExist)
{
    std::vector<FlagSpec> flags;
    for (int i = 0; i < 2000; ++i)
        flags.push_back({i % 2 ? QStringLiteral("MISSING_EOB") : QStringLiteral("SOMETHING_NEW"), std::nullopt,
            QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 100 + i});
    addFlags(flags);
    auto &v = open(1280, 860);
    EXPECT_EQ(heading(v), QStringLiteral("Findings (2000)"));
    const auto cards = v.flagList()->liveCards();
    // Between 4 and 19 cards exist for 2000 rows, so cards are made only for rows near the view.
    EXPECT_GT(cards.size(), 3);
    EXPECT_LT(cards.size(), 20);
    auto *first = v.findChild<FlagCard *>(QStringLiteral("walkthrough_first_flag"));
    ASSERT_TRUE(first);
    // The newest flag is id 2000, from i=1999. That i is odd, so the type is MISSING_EOB and the
    // bill is 100+1999=2099.
    EXPECT_EQ(first->flag().id, 2000);
    EXPECT_EQ(first->accessibleName(), QStringLiteral("Missing EOB, Bill #2099"));
    // flag_1999 comes from i=1998, which is even, so its type is SOMETHING_NEW.
    auto *second = v.findChild<FlagCard *>(QStringLiteral("flag_1999"));
    ASSERT_TRUE(second);
    // A type the table does not know: its own text, grey, "Unknown".
    EXPECT_EQ(second->typeInfo().title, QStringLiteral("SOMETHING_NEW"));
    EXPECT_EQ(second->typeInfo().severity, QStringLiteral("Unknown"));
    EXPECT_EQ(second->typeInfo().cardColour, 0xFF9E9E9Eu);
    // Scrolling far makes the cards there and drops the first.
    v.flagList()->cardForRow(1500, true);
    ASSERT_EVENTUALLY(v.flagList()->cardForRow(1500) != nullptr);
    EXPECT_EQ(v.findChild<FlagCard *>(QStringLiteral("walkthrough_first_flag")), nullptr);
    EXPECT_LT(v.flagList()->liveCards().size(), 20);
}

// One card is opened by keyboard. The test then checks its accessibility, its EOB comparison, its
// file tiles and its detail rows, and that a rebuilt card keeps this state.
TEST_F(FlagsFixture, CardOpensByKeyboardAndKeepsItsStateWhenMadeAgain)
{
    addBill();
    addFlag({QStringLiteral("MISSING_EOB"),
        QStringLiteral(
            R"({"reason":"No EOB","provider":"City Clinic","relatedFilePaths":["/no/such/a.png","/no/b.png","/no/c.png"]})")});
    auto &v = open();
    auto *card = v.flagList()->cardForRow(0);
    ASSERT_TRUE(card);
    card->headerButton()->setFocus();
    // A screen reader hears a button that expands, not a check box.
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(card->headerButton());
    ASSERT_TRUE(header);
    // The header reports itself as an expandable button, not as checkable. Its expanded state
    // follows the card.
    EXPECT_EQ(header->role(), QAccessible::Button);
    // The bill is named as a person knows it: by its provider, then its number.
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Missing EOB, City Clinic (bill #1)"));
    EXPECT_TRUE(header->state().expandable);
    EXPECT_FALSE(header->state().expanded);
    EXPECT_FALSE(header->state().checkable);
    // Return on the focused header opens the card.
    QTest::keyClick(card->headerButton(), Qt::Key_Return);
    EXPECT_TRUE(card->isExpanded());
    EXPECT_TRUE(header->state().expanded);
    // The opened card must grow more than 100 pixels above its collapsed height.
    ASSERT_EVENTUALLY(card->height() > FlagCard::collapsedHeight + 100);
    // The comparison ran once: no EOB is stored, so the menu reads "Doesn't Match".
    ASSERT_EVENTUALLY(card->eobMatchStatus().has_value());
    // No EOB is stored for the bill, so the comparison reports "No EOB Found".
    EXPECT_EQ(*card->eobMatchStatus(), QStringLiteral("No EOB Found"));
    EXPECT_EQ(card->comparisonMenu()->currentText(), QStringLiteral("Doesn't Match"));
    // The third tile opens the preview at the first path with every path.
    const auto tiles = card->findChildren<FilePreviewThumbnail *>();
    ASSERT_EQ(tiles.size(), 3);
    // The paths do not exist, so every tile ends in the missing state. A click must still open the
    // preview.
    ASSERT_EVENTUALLY_EQ(tiles[2]->state(), FilePreviewThumbnail::State::missing);
    QTest::mouseClick(tiles[2], Qt::LeftButton);
    // The fixture records each preview as the title "Related Files: " followed by all paths joined
    // by commas. The click on the third tile still sends the whole list.
    EXPECT_EQ(previews, QStringList {QStringLiteral("Related Files: /no/such/a.png,/no/b.png,/no/c.png")});
    // No row for the paths themselves.
    QStringList labels;
    for (auto *l : card->findChildren<QLabel *>(QStringLiteral("detailLabel")))
        labels << l->text();
    // The details have only two rows. The provider has its own row; relatedFilePaths gets none.
    EXPECT_EQ(labels, (QStringList {QStringLiteral("What the audit found"), QStringLiteral("Provider")}));
    // A filter pass remakes the card: it comes back open, with the same comparison.
    QTest::keyClicks(v.searchField(), QStringLiteral("missing"));
    // The filter pass builds a new card for row 0, seen as a different pointer. The test waits
    // until that happens.
    ASSERT_EVENTUALLY(v.flagList()->cardForRow(0) && v.flagList()->cardForRow(0) != card);
    auto *again = v.flagList()->cardForRow(0);
    EXPECT_TRUE(again->isExpanded());
    EXPECT_EQ(again->eobMatchStatus(), std::optional<QString>(QStringLiteral("No EOB Found")));
}

// Three line-check types, each with a code but no provider. Each card must explain why it was
// raised and what to do, and must have no EOB comparison.
TEST_F(FlagsFixture, LineCheckCardsExplainWhyAndWhatToDoByKeyboardAndOnTheBus)
{
    addBill();
    const char *types[] = {"SERVICE_NOT_ON_EOB", "DENIED_SERVICE", "PATIENT_SHARE_MISMATCH"};
    for (const char *type : types)
        addFlag({QString::fromLatin1(type), QStringLiteral(R"({"reason":"r","code":"72148"})")});
    auto &v = open();
    ASSERT_EVENTUALLY_EQ(int(v.filteredFlags().size()), 3);
    // Newest first: the patient share card leads.
    const QStringList titles {QStringLiteral("Patient Share Mismatch"), QStringLiteral("Denied Service"),
        QStringLiteral("Service Not on EOB")};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Passing true brings the row into view before it is read.
        FlagCard *card = v.flagList()->cardForRow(row, true);
        ASSERT_TRUE(card);
        // The expected texts come from FlagTypeTable, so the test follows the table rather than
        // copying its wording.
        const FlagTypeInfo info = FlagTypeTable::find(card->flag().flagType);
        EXPECT_EQ(info.title, titles[row]);
        QAccessibleInterface *header = QAccessible::queryAccessibleInterface(card->headerButton());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->role(), QAccessible::Button);
        // With no provider in the details, the name ends in ", Bill #1". Compare "City Clinic
        // (bill #1)" in the test above.
        EXPECT_EQ(header->text(QAccessible::Name), titles[row] + QStringLiteral(", Bill #1"));
        card->headerButton()->setFocus();
        // Space on the header opens the card, just as Return did above.
        QTest::keyClick(card->headerButton(), Qt::Key_Space);
        ASSERT_TRUE(card->isExpanded());
        auto *why = card->findChild<QLabel *>(QStringLiteral("flagWhy"));
        auto *todo = card->findChild<QLabel *>(QStringLiteral("flagWhatToDo"));
        ASSERT_TRUE(why && todo);
        EXPECT_EQ(why->text(), info.why);
        EXPECT_EQ(todo->text(), info.whatToDo);
        QAccessibleInterface *todoText = QAccessible::queryAccessibleInterface(todo);
        ASSERT_TRUE(todoText);
        // The advice label has its own accessible name so a screen reader can announce it.
        EXPECT_EQ(todoText->text(QAccessible::Name), QStringLiteral("What to do"));
        // No EOB comparison line: these are not the matching stage's findings.
        EXPECT_EQ(card->comparisonMenu(), nullptr);
    }
    // The older types explain themselves too.
    addFlag({QStringLiteral("MISSING_EOB"), QStringLiteral(R"({"reason":"r"})")});
    // The newly stored flag appears only after a reload.
    v._loadFlags();
    ASSERT_EVENTUALLY_EQ(int(v.filteredFlags().size()), 4);
    // Row 0 is the newest flag, the MISSING_EOB just added as id 4.
    FlagCard *older = v.flagList()->cardForRow(0, true);
    ASSERT_TRUE(older);
    older->setExpanded(true, false);
    auto *olderAdvice = older->findChild<QLabel *>(QStringLiteral("flagWhatToDo"));
    ASSERT_TRUE(olderAdvice);
    EXPECT_EQ(olderAdvice->text(), FlagTypeTable::find(QStringLiteral("MISSING_EOB")).whatToDo);

    // The type menu lists every type an audit writes, under the chart's names, and filters by them.
    auto *menu = v.findChild<QComboBox *>(QStringLiteral("typeMenu"));
    ASSERT_TRUE(menu);
    QStringList listed;
    for (int i = 0; i < menu->count(); ++i)
        listed << menu->itemText(i);
    // Nine entries, with "All Types" first. That is why index 1 above meant "Missing EOB".
    EXPECT_EQ(listed,
        (QStringList {QStringLiteral("All Types"), QStringLiteral("Missing EOB"), QStringLiteral("EOB Mismatch"),
            QStringLiteral("Duplicate"), QStringLiteral("Double Charge"), QStringLiteral("Unbundling"),
            QStringLiteral("Patient Share"), QStringLiteral("Denied"), QStringLiteral("Not on EOB")}));
    const int denied = menu->findText(QStringLiteral("Denied"));
    ASSERT_GE(denied, 0);
    menu->setCurrentIndex(denied);
    Q_EMIT menu->activated(denied);
    // The line-check flags went in as SERVICE_NOT_ON_EOB (1), DENIED_SERVICE (2) and
    // PATIENT_SHARE_MISMATCH (3), so "Denied" keeps only id 2.
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {2}));
}

// A reason repeated twelve times makes the open card taller than the 600-high window. The file
// tiles end up low on the page.
TEST_F(FlagsFixture, AClickOnARelatedFileOfAnOpenCardLowOnThePageOpensThePreviewWithoutScrolling)
{
    addBill();
    QString reason;
    for (int i = 0; i < 12; ++i)
        reason += QStringLiteral("The bill asks for more than the explanation of benefits says is owed. ");
    addFlag({QStringLiteral("MISSING_EOB"),
        QStringLiteral(R"({"reason":"%1","provider":"City Clinic","relatedFilePaths":["/no/a.png","/no/b.png"]})")
            .arg(reason)});
    auto &v = open(1024, 600);
    auto *card = v.flagList()->cardForRow(0);
    ASSERT_TRUE(card);
    card->setExpanded(true, false);
    const auto tiles = card->findChildren<FilePreviewThumbnail *>();
    ASSERT_EQ(tiles.size(), 2);
    // Waits until layout has placed the second tile more than 300 pixels down the scrolling page.
    ASSERT_EVENTUALLY(tiles[1]->isVisible() && tiles[1]->mapTo(v.page()->widget(), QPoint(0, 0)).y() > 300);
    // The page scrolled so that the tiles are on screen and the card's top is above it.
    QScrollBar *page = v.page()->verticalScrollBar();
    const int tileTop = tiles[1]->mapTo(v.page()->widget(), QPoint(0, 0)).y();
    // The page must be able to scroll more than 100 pixels. The test then scrolls to the bottom.
    ASSERT_EVENTUALLY(page->maximum() > 100);
    const int scrolled = page->maximum();
    page->setValue(scrolled);
    // Two preconditions for the click below: the card's top is above the visible area, and the
    // second tile is fully inside it.
    ASSERT_LT(card->mapTo(v.page()->widget(), QPoint(0, 0)).y(), scrolled);
    ASSERT_LT(tileTop + tiles[1]->height(), scrolled + v.page()->viewport()->height());
    // Focus is moved to the search field first, so the press also moves focus into the card.
    v.searchField()->setFocus();
    // Pressed and released where the pointer is, as a mouse does, whatever moves under it.
    QWidget *window = v.window();
    const QPoint at = tiles[1]->mapTo(window, tiles[1]->rect().center());
    // The press and release go to the window at a fixed point. Whatever widget is there at release
    // time gets the release, as with a real mouse.
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    // Moving focus into the card must not scroll the page to the card's top.
    EXPECT_EQ(page->value(), scrolled) << "the page jumped";
    EXPECT_EQ(previews, QStringList {QStringLiteral("Related Files: /no/a.png,/no/b.png")});

    // Tab into a control off screen brings that control into view, not the card's top.
    page->setValue(0);
    // A tab focus into the first tile, with the page at the top, must scroll just enough to show
    // the whole tile.
    tiles[0]->setFocus(Qt::TabFocusReason);
    const int y = tiles[0]->mapTo(v.page()->widget(), QPoint(0, 0)).y();
    EXPECT_GE(y, page->value());
    EXPECT_LE(y + tiles[0]->height(), page->value() + v.page()->viewport()->height());
}

// An empty relatedFilePaths array still shows the "Related files" row, but with no tiles.
TEST_F(FlagsFixture, EmptyRelatedFilesShowTheLineWithNothingUnder)
{
    addFlag({QStringLiteral("DUPLICATE"), QStringLiteral(R"({"reason":"r","relatedFilePaths":[]})")});
    auto &v = open();
    auto *card = v.flagList()->cardForRow(0);
    ASSERT_TRUE(card);
    card->setExpanded(true, false);
    bool line = false;
    for (auto *l : card->findChildren<QLabel *>())
        line |= l->text() == QLatin1String("Related files");
    EXPECT_TRUE(line);
    EXPECT_TRUE(card->findChildren<FilePreviewThumbnail *>().isEmpty());
    // DUPLICATE flags get no EOB comparison menu.
    EXPECT_EQ(card->comparisonMenu(), nullptr);
}

// One flag on a stored bill. Export writes a PDF to the vault's exports folder. Two notices
// follow, one to open the file and one to open its folder.
TEST_F(FlagsFixture, ExportWritesThePdfAndOffersToOpenItAndItsFolder)
{
    const qint64 bill = addBill();
    addFlag(
        {QStringLiteral("MISSING_EOB"), QStringLiteral(R"({"reason":"No EOB"})"), QDateTime::currentDateTime(), bill});
    // The test waits on notices appearing in turn, so their timing is scaled down to a twentieth.
    services.context.setToastTimeScale(0.05);
    auto &v = open();
    auto *button = v.findChild<QPushButton *>(QStringLiteral("walkthrough_export"));
    ASSERT_TRUE(button->isEnabled());
    QSignalSpy done(&v, &FlagsContentWidget::exportFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    // While exporting, the button is disabled, so a second export cannot be started.
    EXPECT_TRUE(v.isExporting());
    EXPECT_FALSE(button->isEnabled());
    ASSERT_EVENTUALLY_EQ_WITHIN(done.size(), 1, 20000);
    // exportFinished carries the written path as its first argument.
    const QString path = done.first().first().toString();
    EXPECT_EQ(path,
        QDir(LocalVaultService(services.prefs()).getExportsDir()).filePath(QStringLiteral("AllDates__Summary.pdf")));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // PDF files begin with the bytes "%PDF".
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    ASSERT_EVENTUALLY(notices().startsWith(QStringLiteral("✅ Export Complete: ")));
    // The fixture records opened paths in opened. The first notice's action opens the file, and
    // then the folder notice appears.
    ActionNotice::current(window.get())->actionButton()->click();
    EXPECT_EQ(opened, QStringList {path});
    ASSERT_EVENTUALLY_EQ(notices(), QStringLiteral("📂 Open export folder?"));
    ActionNotice::current(window.get())->actionButton()->click();
    EXPECT_EQ(opened.last(), LocalVaultService(services.prefs()).getExportsDir());
    ASSERT_EVENTUALLY(!v.isExporting());
    EXPECT_TRUE(button->isEnabled());
}

// Of the two visit dates, 2024-03-07 is the latest, so that summary is written to the summaries
// folder and handed to the print dialog.
TEST_F(FlagsFixture, PrintHandsTheLatestVisitDateSummaryToThePrintDialog)
{
    addBill(QStringLiteral("2024-01-05"));
    addBill(QStringLiteral("2024-03-07"));
    addFlag({QStringLiteral("MISSING_EOB"), std::nullopt});
    auto &v = open();
    v.printLatestDateSummary();
    // printed is filled by the fixture in place of a real print dialog.
    ASSERT_EVENTUALLY_EQ_WITHIN(printed.size(), 1, 20000);
    EXPECT_EQ(printed.first(),
        QDir(LocalVaultService(services.prefs()).getSummariesDir())
            .filePath(QStringLiteral("2024-03-07__Summary.pdf")));
    EXPECT_TRUE(QFile::exists(printed.first()));
}

TEST_F(FlagsFixture, PrintWithoutVisitsSaysSo)
{
    // A flag but no bills means there are no visit dates to print. The view must say so and print
    // nothing.
    addFlag({QStringLiteral("MISSING_EOB"), std::nullopt});
    auto &v = open();
    v.printLatestDateSummary();
    ASSERT_EVENTUALLY_EQ(notices(), QStringLiteral("No visit dates found"));
    EXPECT_TRUE(printed.isEmpty());
}

// ---- the page, its filter row and its log, as a person meets them ---------------------------

double luminance(QColor c)
{
    // The sRGB relative-luminance formula. Each channel in 0..1 is made linear, then weighted
    // 0.2126, 0.7152 and 0.0722. White gives 1 and black gives 0.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Contrast ratio: lighter plus 0.05 over darker plus 0.05, in either order. It ranges from 1
    // for equal colours to 21 for black on white (1.05 / 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The most common colour of a picture (its background) and the colour differing most from it
/// (its text).
std::pair<QColor, QColor> backgroundAndInk(const QImage &image)
{
    // Counts every pixel by its exact RGB value. This is fine for the small log viewport grabbed
    // below.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // On a tie, max_element keeps the first of the tied colours in key order.
    const QColor background = QColor::fromRgb(
        std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first);
    // Starting from the background itself means a one-colour picture returns the background as its
    // ink. The ratio would then be 1 and fail the check.
    QColor ink = background;
    for (const auto &[rgb, n] : counts)
        if (contrast(QColor::fromRgb(rgb), background) > contrast(ink, background))
            ink = QColor::fromRgb(rgb);
    return {background, ink};
}

// Runs an audit so the log is shown, then switches themes. The log's background and text must
// follow each switch.
TEST_F(FlagsFixture, AuditLogFollowsEveryThemeSwitch)
{
    AppTheme::apply(false);
    addBill();
    auto &v = open();
    QSignalSpy finished(&v, &FlagsContentWidget::auditFinished);
    v._runAudit();
    ASSERT_EVENTUALLY_EQ_WITHIN(finished.size(), 1, 20000);
    auto *log = v.findChild<QPlainTextEdit *>(QStringLiteral("auditLog"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->isVisible());
    // Dark, light and dark again, so each direction of the switch is checked at least once.
    for (bool dark : {true, false, true}) {
        AppTheme::apply(dark);
        // Gives the restyle 50 ms before the viewport is grabbed.
        QTest::qWait(50);
        const auto [background, ink] = backgroundAndInk(log->viewport()->grab().toImage());
        // The box is dark in the dark theme and light in the light one, and its text readable on it.
        if (dark)
            EXPECT_LT(luminance(background), 0.05) << background.name().toStdString();
        else
            EXPECT_GT(luminance(background), 0.8) << background.name().toStdString();
        // A ratio of at least 7 between the most common colour and the colour farthest from it.
        EXPECT_GE(contrast(background, ink), 7.0)
            << (dark ? "dark: " : "light: ") << background.name().toStdString() << " / " << ink.name().toStdString();
    }
    // Leaves the light theme on so later tests start in it.
    AppTheme::apply(false);
}

// Each edit to the field emits searchChanged once. Moving the cursor or selection without editing
// must start no filter pass.
TEST_F(FlagsFixture, OneSearchPerTextChangeAndNoneForCursorMoves)
{
    addFlag({QStringLiteral("MISSING_EOB"), std::nullopt});
    addFlag({QStringLiteral("DUPLICATE"), QStringLiteral(R"({"reason":"Same as the Eob of"})")});
    addFlag({QStringLiteral("DOUBLE_CHARGE"), QStringLiteral(R"({"reason":"twice"})")});
    auto &v = open();
    QLineEdit *field = v.searchField();
    QSignalSpy searches(v.filterBar(), &FlagFilterBar::searchChanged);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("eob"));
    // Three letters typed means three signals, counted right away, without waiting.
    EXPECT_EQ(searches.size(), 3);
    // MISSING_EOB (1) matches by type and the DUPLICATE (2) by its reason. DOUBLE_CHARGE (3) has
    // "eob" in neither.
    ASSERT_EVENTUALLY_EQ(shownIds(v), (QList<qint64> {2, 1}));
    QTest::qWait(50);

    // Set up after the earlier passes finish, so it counts only what the cursor moves cause.
    QSignalSpy passes(&v, &FlagsContentWidget::filtersApplied);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    field->selectAll();
    field->setCursorPosition(1);
    // The 200 ms wait is long enough for any delayed pass to show up in the spy.
    QTest::qWait(200);
    EXPECT_EQ(searches.size(), 3);
    EXPECT_EQ(passes.size(), 0);
    // The cursor is at 1 in "eob", so Backspace removes the "e", leaving "ob". That is one edit:
    // one signal and one pass.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(searches.size(), 4);
    ASSERT_EVENTUALLY_EQ(passes.size(), 1);
}

// Resizing an empty list, even across widths on both sides of 1100, must not read the store again.
TEST_F(FlagsFixture, ResizingAnEmptyListReadsNothing)
{
    auto &v = open(1280, 860);
    ASSERT_EQ(v.listState(), QStringLiteral("empty"));
    // Stored behind the view's back: only a load shows it.
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt});
    for (int width : {1000, 1200, 1099, 1100, 1280}) {
        window->resize(width, 800);
        QTest::qWait(30);
    }
    // After the resizes settle, the view is neither loading nor showing the flag added behind its
    // back.
    QTest::qWait(200);
    EXPECT_FALSE(v.isLoading());
    EXPECT_EQ(v.listState(), QStringLiteral("empty"));
    EXPECT_TRUE(v.allFlags().empty());
    v._loadFlags();
    ASSERT_EVENTUALLY_EQ(v.listState(), QStringLiteral("list"));
}

// 500 collapsed cards in a list as tall as all of them, inside a page that scrolls. Only the cards
// near the viewport are built.
TEST_F(FlagsFixture, TheViewIsOneScrollingPageThatStillMakesOnlyTheCardsOnScreen)
{
    std::vector<FlagSpec> flags;
    for (int i = 0; i < 500; ++i)
        flags.push_back({QStringLiteral("MISSING_EOB"), std::nullopt, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), i});
    addFlags(flags);
    auto &v = open(1280, 820);
    FlagListView *list = v.flagList();
    QScrollBar *page = v.page()->verticalScrollBar();
    // The list is as tall as its cards and does not scroll on its own; the page does.
    EXPECT_EQ(list->height(), 500 * (FlagCard::collapsedHeight + FlagListView::spacing));
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    // The page can scroll at least the part of the list below an 820-high window.
    EXPECT_GT(page->maximum(), list->height() - 820);
    EXPECT_LT(list->liveCards().size(), 20);
    EXPECT_TRUE(list->cardForRow(0));

    // The list leaves the wheel to the page around it.
    const QPoint centre = list->viewport()->rect().center();
    // A delta of -120 is one notch downward on a standard wheel.
    QWheelEvent wheel(QPointF(centre), QPointF(list->viewport()->mapToGlobal(centre)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    // The event is not accepted, so Qt passes it on to the parent page to scroll.
    EXPECT_FALSE(wheel.isAccepted());

    // At the bottom of the page the last cards exist and the first are gone.
    page->setValue(page->maximum());
    ASSERT_EVENTUALLY(list->cardForRow(499) != nullptr);
    EXPECT_EQ(list->cardForRow(0), nullptr);
    EXPECT_LT(list->liveCards().size(), 20);
    // The card's rectangle is mapped from the list viewport into the page viewport, where it must
    // lie fully inside the visible area.
    const QRect shown
        = list->cardForRow(499)->geometry().translated(list->viewport()->mapTo(v.page()->viewport(), QPoint(0, 0)));
    EXPECT_TRUE(v.page()->viewport()->rect().contains(shown)) << "the last card is on screen";
}

// Seven flags on bills 0 to 6. Tab from the type menu must go to the newest card's header and then
// to its delete button, card after card.
TEST_F(FlagsFixture, TabWalksFromTheFiltersThroughTheCardsOnThePage)
{
    std::vector<FlagSpec> flags;
    for (int i = 0; i < 7; ++i)
        flags.push_back(
            {QStringLiteral("DOUBLE_CHARGE"), std::nullopt, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), i});
    addFlags(flags);
    auto &v = open(1280, 820);
    v.findChild<QComboBox *>(QStringLiteral("typeMenu"))->setFocus();
    QStringList walked;
    for (int i = 0; i < 8; ++i) {
        // Sends Tab to whatever widget has focus, like a real key press. The walk follows the
        // view's real focus chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::qWait(30);
        QWidget *focus = QApplication::focusWidget();
        // The class name is kept only for the failure message. Only the text before '/' is
        // compared.
        walked << (focus
                ? focus->accessibleName() + QLatin1Char('/') + QString::fromLatin1(focus->metaObject()->className())
                : QStringLiteral("none"));
    }
    const QStringList expected {QStringLiteral("Double Charge, Bill #6"), QStringLiteral("Delete finding"),
        QStringLiteral("Double Charge, Bill #5"), QStringLiteral("Delete finding"),
        QStringLiteral("Double Charge, Bill #4"), QStringLiteral("Delete finding"),
        QStringLiteral("Double Charge, Bill #3"), QStringLiteral("Delete finding")};
    QStringList names;
    for (const QString &w : walked)
        names << w.section(QLatin1Char('/'), 0, 0);
    EXPECT_EQ(names, expected) << walked.join(QStringLiteral(" | ")).toStdString();
}

// Built without the view, so only the bar's own layout is tested. Widths run from its minimum in
// steps of 30 up to 1000.
TEST_F(FlagsFixture, FilterRowNeverOverlapsOrCutsItsControls)
{
    QWidget host;
    auto *bar = new FlagFilterBar(&host);
    host.resize(1200, 300);
    host.show();
    const QList<QWidget *> controls {bar->searchField(), bar->dateButton(),
        bar->findChild<QWidget *>(QStringLiteral("sortMenu")), bar->findChild<QWidget *>(QStringLiteral("typeMenu"))};
    bool sawOneLine = false;
    bool sawTwoLines = false;
    for (int width = bar->minimumSizeHint().width(); width <= 1000; width += 30) {
        // Its height follows the lines the width needs.
        bar->setGeometry(0, 0, width, bar->heightForWidth(width));
        // processEvents lets the layout apply the new geometry before it is measured.
        QCoreApplication::processEvents();
        (bar->isOneLine() ? sawOneLine : sawTwoLines) = true;
        for (int i = 0; i < controls.size(); ++i) {
            const QRect a = controls[i]->geometry();
            const std::string name = std::to_string(width) + ": " + controls[i]->objectName().toStdString();
            EXPECT_TRUE(bar->rect().contains(a)) << name;
            // Buttons and menus get their whole text; the field at least room for its hint.
            EXPECT_GE(a.width(), i == 0 ? 170 : controls[i]->sizeHint().width()) << name;
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(a.intersects(controls[j]->geometry()))
                    << name << " and " << controls[j]->objectName().toStdString();
        }
    }
    // Both layouts must appear somewhere between the minimum width and 1000.
    EXPECT_TRUE(sawOneLine);
    EXPECT_TRUE(sawTwoLines);
}

// Checked in both themes. At rest the date button shows the page through it, and "Filter: All"
// uses the sort menu's text colour.
TEST_F(FlagsFixture, IdleFilterControlsLookIdle)
{
    addFlag({QStringLiteral("DUPLICATE"), std::nullopt});
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto &v = open();
        // The theme is applied globally and also told to the view itself.
        v.setDarkMode(dark);
        v.searchField()->setFocus();
        QTest::qWait(50);
        // The idle date button is see-through: inside its border it shows the page behind it.
        QPushButton *date = v.filterBar()->dateButton();
        const QImage page = v.page()->viewport()->grab().toImage();
        // The pixel 5 pixels inside the button must equal the one 4 pixels to its left, outside
        // it. This means nothing is painted inside the button.
        const QPoint inside = date->mapTo(v.page()->viewport(), QPoint(5, date->height() / 2));
        const QPoint beside = date->mapTo(v.page()->viewport(), QPoint(-4, date->height() / 2));
        EXPECT_EQ(QColor(page.pixel(inside)).name(), QColor(page.pixel(beside)).name()) << (dark ? "dark" : "light");
        // "Filter: All" is drawn like the sort menu's text, not in the faded hint colour.
        auto *type = v.findChild<QComboBox *>(QStringLiteral("typeMenu"));
        auto *sort = v.findChild<QComboBox *>(QStringLiteral("sortMenu"));
        EXPECT_EQ(type->palette().color(QPalette::PlaceholderText), sort->palette().color(QPalette::ButtonText));
        // Dropping the window lets the next pass open a fresh view in the other theme.
        window.reset();
    }
    AppTheme::apply(false);
}

} // namespace

// ---- screenshots -------------------------------------------------------------------------------
// Writes PNGs of the view, a card of each type, the panel and the chart in both themes when
// TALLYWICK_SCREENSHOT_DIR names a folder.

#include "design_system/app_theme.h"
#include "ui/findings/flag_distribution_chart.h"

namespace {

// Built once and shared. It has one spec per type the cards know, plus older types and one with no
// details, so each card style can be captured open.
const std::vector<FlagSpec> &everyType()
{
    static const std::vector<FlagSpec> flags {
        {QStringLiteral("MISSING_EOB"),
            QStringLiteral(
                R"({"reason":"No EOB found within 3 days of the service date","provider":"City Clinic","billDate":"2024-03-07","amount":125.0,"relatedFilePaths":["/no/such/bill.png"]})")},
        {QStringLiteral("EOB_MISMATCH"),
            QStringLiteral(
                R"({"reason":"Billed amount differs from the EOB by more than the tolerance","billAmount":434.56,"eobAmounts":[300.0,25.5],"eobMatchStatus":"Doesn't Match","providerMismatch":false})")},
        {QStringLiteral("DUPLICATE"),
            QStringLiteral(
                R"({"reason":"Same description within 3 days","description":"Office visit","duplicateCount":2,"duplicateBillIds":[1,2]})")},
        {QStringLiteral("DOUBLE_CHARGE"),
            QStringLiteral(
                R"({"reason":"Same amount charged within 3 days","amount":434.56,"doubleChargeCount":2,"doubleChargeBillIds":[1,2]})")},
        {QStringLiteral("UNBUNDLING_SUSPECT"),
            QStringLiteral(
                R"({"reason":"Codes that must not be billed together","ruleId":"R-100","code1":"99213","code2":"36415","description":"Venipuncture bundled into office visit","ruleSource":"rules.csv","billCodes":["99213","36415"],"billCodeType":"CPT"})")},
        {QStringLiteral("AMOUNT_MISMATCH"), QStringLiteral(R"({"reason":"Amount differs from the EOB"})")},
        {QStringLiteral("DUPLICATE_SUSPECT"), QStringLiteral(R"({"reason":"Similar bills"})")},
        {QStringLiteral("PATIENT_SHARE_MISMATCH"),
            QStringLiteral(
                R"({"reason":"The bill asks more than the EOB(s) say the patient owes","amountDue":125.0,"eobPatientShare":30.0,"difference":95.0,"tolerance":25.0,"services":["99214","81001"],"billDate":"2024-04-02","billProvider":"Lakeside Labs","billFile":"/no/such/bill.png","eobFiles":["/no/such/eob.png"],"relatedFilePaths":["/no/such/bill.png","/no/such/eob.png"]})")},
        {QStringLiteral("DENIED_SERVICE"),
            QStringLiteral(
                R"({"reason":"The insurer marked this service as denied","code":"72148","billedAmount":1850.0,"remark":"CO-197 Precertification absent","appealDeadline":"2024-11-20","serviceDate":"2024-05-14","payer":"Crescent Health","eobFile":"/no/such/eob.png","relatedFilePaths":["/no/such/bill.png","/no/such/eob.png"]})")},
        {QStringLiteral("SERVICE_NOT_ON_EOB"),
            QStringLiteral(
                R"({"reason":"The bill lists a service that no line of its EOB(s) shows","code":"87880","charge":null,"billDate":"2024-06-03","billProvider":"Birch Family Medicine","eobFiles":["/no/such/eob.png"],"relatedFilePaths":["/no/such/bill.png","/no/such/eob.png"]})")},
        {QStringLiteral("LEGACY_TYPE"), std::nullopt},
    };
    return flags;
}

// Adds a helper that captures one theme. The test below calls it for light and then dark.
class FlagsScreens : public FlagsFixture {
protected:
    // Runs a real audit for the running and after-audit shots. It then swaps the findings for
    // everyType's and saves each open card and the no-match state.
    void shootTheme(const QString &dir, bool dark)
    {
        AppTheme::apply(dark);
        const QString prefix = dir + (dark ? QStringLiteral("/dark_") : QStringLiteral("/light_"));
        auto &v = open(1400, 900);
        QSignalSpy finished(&v, &FlagsContentWidget::auditFinished);
        v._runAudit();
        // Waits 150 ms so the running state is captured before the run ends.
        QTest::qWait(150);
        window->grab().save(prefix + QStringLiteral("flags_running.png"));
        ASSERT_EVENTUALLY_EQ_WITHIN(finished.size(), 1, 30000);
        QTest::qWait(2200); // tiles, chart and insights have entered
        window->grab().save(prefix + QStringLiteral("flags_after_audit.png"));
        // The panel and chart are saved only if the run produced a panel.
        if (v.summaryPanel()) {
            v.summaryPanel()->grab().save(prefix + QStringLiteral("summary_panel.png"));
            v.summaryPanel()->chart()->grab().save(prefix + QStringLiteral("distribution_chart.png"));
        }
        // A card of each type, open.
        TestDatabase::await(db().run([](SqlConnection &c) { c.execute(QStringLiteral("DELETE FROM flags_local")); }));
        addFlags(everyType());
        v._loadFlags();
        ASSERT_EVENTUALLY_EQ(int(v.filteredFlags().size()), int(everyType().size()));
        QTest::qWait(100);
        window->grab().save(prefix + QStringLiteral("flags_list.png"));
        for (int row = 0; row < v.flagList()->count(); ++row) {
            FlagCard *card = v.flagList()->cardForRow(row, true);
            QTest::qWait(50);
            // Fetched again after the wait, since the call with true may leave the earlier pointer
            // on a card that has since been rebuilt.
            card = v.flagList()->cardForRow(row);
            ASSERT_TRUE(card);
            card->setExpanded(true, false);
            QTest::qWait(400);
            // Fetched again after expanding, for the same reason, before the card is grabbed.
            card = v.flagList()->cardForRow(row);
            card->grab().save(
                prefix + QStringLiteral("card_") + card->flag().flagType.toLower() + QStringLiteral(".png"));
        }
        v.searchField()->setText(QStringLiteral("no such text"));
        ASSERT_EVENTUALLY_EQ(v.listState(), QStringLiteral("noMatch"));
        window->grab().save(prefix + QStringLiteral("flags_no_match.png"));
        // Closing the window lets the other theme open a new view.
        window.reset();
    }
};

// Runs only when TALLYWICK_SCREENSHOT_DIR is set. Otherwise the test is skipped, so normal runs
// write nothing.
TEST_F(FlagsScreens, ViewCardsPanelAndChartInBothThemes)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set TALLYWICK_SCREENSHOT_DIR to write the screenshots";
    // Creates the folder and any missing parents.
    QDir().mkpath(dir);
    addBill(QStringLiteral("2024-03-07"));
    addBill(QStringLiteral("2024-03-08"));
    addBill(QStringLiteral("2024-04-02"), QStringLiteral("Lakeside Labs"), 9900);
    // A bill whose EOB denies one service, leaves another out and owes less than the bill asks.
    TestDatabase::await(db().run([](SqlConnection &c) {
        // The bill lists three codes. The EOB below lists only two, so 87880 is missing from it.
        // The EOB sets 81001's allowed amount to 0. Its patient shares total 3000 + 4500 = 7500
        // cents, against 26500 due.
        c.exec(QStringLiteral("INSERT INTO bills_local (visit_date_full, provider, amount_cents, codes, source_path, "
                              "amount_due_cents) VALUES ('2024-04-02', 'Lakeside Labs', 26500, '99214, 81001, 87880', "
                              "'/vault/lakeside.pdf', 26500)"));
        c.exec(QStringLiteral(
            "INSERT INTO eobs_local (visit_date_full, structured_lines_json, source_path) VALUES ('2024-04-02', "
            "'{\"provider\":\"Lakeside Labs\",\"totalAmount\":265.0,\"lines\":["
            "{\"date\":\"2024-04-02\",\"code\":\"99214\",\"billed\":22000,\"allowed\":15000,\"paid\":12000,\"patient_"
            "responsibility\":3000},"
            "{\"date\":\"2024-04-02\",\"code\":\"81001\",\"billed\":4500,\"allowed\":0,\"paid\":0,\"patient_"
            "responsibility\":4500}]}', "
            "'/vault/lakeside-eob.pdf')"));
    }));
    // Light first, then dark. The light theme is restored at the end.
    for (bool dark : {false, true})
        shootTheme(dir, dark);
    AppTheme::apply(false);
}

} // namespace
