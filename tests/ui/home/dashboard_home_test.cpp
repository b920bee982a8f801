// The dashboard home in the real window over a real encrypted store: the figures, what each one
// opens (My items narrowed to its documents, the findings view filtered to a type, an audit, a
// document's viewer), the first steps, the money sentence, names and keyboard order.
#include "ui/ui_fixture.h"

#include "harness/memory_key_value_store.h"
#include "services/documents/file_item_service.h"
#include "services/ocr/ocr_service.h"
#include "support/test_database.h"
#include "ui/documents/my_items_section.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/home/dashboard_home.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/sidebar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <ostream>

// Lets gtest print QString values in quotes when a comparison fails, instead of as raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The build's asset directory, which the OCR service factory in SetUp passes to the Tesseract
// bundler.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

// A fixed day in March 2024, at 10:00 unless an hour is given.
QDateTime at(int day, int hour = 10)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

// Every parsed bill has the same provider and code. notRead true sets the field to true; otherwise
// the field stays empty rather than false.
ParsedFields fields(std::optional<qint64> amount, std::optional<QDateTime> date,
    std::optional<qint64> due = std::nullopt, bool notRead = false)
{
    return ParsedFields(ParsedFields::Fields {.provider = QStringLiteral("Riverside Clinic"),
        .codeType = QStringLiteral("CPT"),
        .codes = QStringLiteral("99213"),
        .amountCents = amount,
        .detectedDate = date,
        .description = std::nullopt,
        .visitName = std::nullopt,
        .amountDueCents = due,
        .notRead = notRead ? std::optional<bool>(true) : std::nullopt,
        .userFields = std::nullopt,
        .serviceDateRead = std::nullopt});
}

class DashboardHomeTest : public ::testing::Test {
protected:
    // Puts the vault under the temporary directory through the shared memory store. OCR services
    // get their own empty preference store.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + QStringLiteral("/vault"));
        services.store->setValue(PrefsService::kRootDirOverride, dir.path() + QStringLiteral("/vault"));
        services.context.setOcrServiceFactory([] {
            return std::make_shared<OcrService>(PrefsService(std::make_shared<MemoryKeyValueStore>()),
                TesseractBundler(kAssets), ProcessRunner::system());
        });
    }
    void TearDown() override
    {
        // Destroys the screen first and gives the event loop a moment, so its pending events run
        // while the database and directory still exist.
        screen.reset();
        QTest::qWait(50);
    }

    // Writes a small real file at the vault path before storing the item, so the item refers to a
    // file that exists. The id is empty and the type comes from the file name. Returns the stored
    // item.
    FileItem add(const QString &name, QDate service, std::optional<ParsedFields> parsed,
        DocumentKind kind = DocumentKind::Bill, QDateTime uploaded = at(14))
    {
        const QString path = dir.path() + QStringLiteral("/vault/") + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stored");
        f.close();
        FileItem item(FileItem::Fields {.id = QString(),
            .name = name,
            .type = FileItem::kindForFileName(name),
            .path = path,
            .serviceDate = service,
            .uploadDate = uploaded,
            .views = 0,
            .rawText = QStringLiteral("text"),
            .parsed = std::move(parsed),
            .batchId = std::nullopt,
            .batchFileIds = std::nullopt,
            .kind = kind});
        return TestDatabase::await(services.context.fileItems().addItem(item));
    }
    // Every flag goes on bill 1 with the same details, in one run call. Only the type and the
    // count differ.
    void addFlags(const QString &type, int count)
    {
        TestDatabase::await(t.db().run([=](SqlConnection &c) {
            for (int i = 0; i < count; ++i) {
                FlagsLocalCompanion row;
                row.billId = 1;
                row.flagType = type;
                row.score = 0.5;
                row.detailsJson = QStringLiteral(R"({"reason":"test"})");
                Tables::insertFlag(c, row);
            }
        }));
    }
    // Records a finished audit that started three seconds before completion and found no flags.
    void addAuditRun(const QDateTime &completed)
    {
        TestDatabase::await(t.db().run([=](SqlConnection &c) {
            AuditRunsLocalCompanion row;
            row.startedAt = completed.addSecs(-3);
            row.completedAt = completed;
            row.totalFlagsFound = 0;
            row.stageSummary = QStringLiteral(R"({"totalFlags":0})");
            return Tables::insertAuditRun(c, row);
        }));
    }

    void showScreen()
    {
        // The window is 1280 by 820, which is wide enough for the findings and money cards to sit
        // side by side, as the tab-order test expects.
        screen = std::make_unique<DashboardScreen>(services.context);
        showWindow(*screen, {1280, 820});
        ASSERT_TRUE(waitShown());
    }
    bool waitShown()
    {
        // The figures are set a turn of the event loop before the layout sizes the new rows; a
        // click on a row still without a size misses it.
        return QTest::qWaitFor(
            [&] {
                // No summary yet means the figures have not loaded.
                if (!home() || !home()->summary().has_value())
                    return false;
                // Any visible button still without a size means the layout has not caught up.
                for (QAbstractButton *b : home()->findChildren<QAbstractButton *>())
                    if (b->isVisibleTo(home()) && b->rect().isEmpty())
                        return false;
                return true;
            },
            10000);
    }
    DashboardHome *home() const { return screen->home(); }
    // Returns null when the screen shows no home, so callers in the tests check for null or assert
    // before they click.
    QAbstractButton *button(const QString &name) const { return home() ? home()->button(name) : nullptr; }
    QString labelText(const QString &name) const
    {
        auto *label = home()->findChild<QLabel *>(name);
        // A missing label gives a text naming it. The comparison then fails with a readable
        // message instead of dereferencing null.
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    QStringList displayedNames() const
    {
        // Sorted so the expected lists can be written alphabetically, whatever order the list
        // shows.
        QStringList out;
        for (const FileItem &i : screen->displayedItems())
            out << i.name();
        out.sort();
        return out;
    }

    QTemporaryDir dir;
    TestDatabase t;
    // Declared after t, so t.db() already exists when this initializer runs.
    UiServices services {std::make_shared<MemoryKeyValueStore>(), &t.db()};
    std::unique_ptr<DashboardScreen> screen;
};

// Checks the empty vault: zero figures, three first steps not done, the audit explanation, no
// recent documents, and a dash for the amount asked.
TEST_F(DashboardHomeTest, AnEmptyVaultKeepsTheWelcomeCardAndShowsTheFirstStepsAndWhatAnAuditDoes)
{
    showScreen();
    auto *section = screen->currentSection();
    ASSERT_NE(section->findChild<QFrame *>(QStringLiteral("welcomeCard")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("homeBillsValue")), QStringLiteral("0"));
    EXPECT_EQ(button(QStringLiteral("homeBills"))->accessibleName(), QStringLiteral("0 bills stored"));
    for (const char *step : {"homeStepBill", "homeStepEob", "homeStepAudit"}) {
        ASSERT_NE(button(QString::fromLatin1(step)), nullptr) << step;
        EXPECT_FALSE(button(QString::fromLatin1(step))->property("done").toBool()) << step;
    }
    EXPECT_EQ(button(QStringLiteral("homeStepBill"))->accessibleName(), QStringLiteral("Step 1 of 3: Add a bill"));
    EXPECT_TRUE(
        labelText(QStringLiteral("homeFindingsLine")).startsWith(QStringLiteral("An audit compares each bill")));
    EXPECT_EQ(labelText(QStringLiteral("homeLastAudit")), QStringLiteral("No audit has run yet"));
    EXPECT_NE(home()->findChild<QLabel *>(QStringLiteral("homeRecentNone")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("homeAsked")), QStringLiteral("—"));

    // Run Audit from the home opens the findings view, which says why nothing can run yet.
    QTest::mouseClick(button(QStringLiteral("homeRunAudit")), Qt::LeftButton);
    EXPECT_EQ(screen->currentRoute(), QStringLiteral("flags"));
    ASSERT_NE(qobject_cast<FlagsContentWidget *>(screen->currentSection()), nullptr);
}

TEST_F(DashboardHomeTest, EachFigureOpensMyItemsShowingOnlyItsDocumentsUntilShowAllOrTheSidebar)
{
    // Two bills read an amount and an amount due (120.00 with 50.00 due, 80.00 with 30.00 due).
    // Billed is 12000+8000 = 20000 cents, or $200.00, and asked is 5000+3000 = 8000 cents, or
    // $80.00. The unread image counts as a bill that needs review.
    const QDate march10(2024, 3, 10);
    add(QStringLiteral("covered.pdf"), march10, fields(12000, at(10), 5000));
    add(QStringLiteral("lonely.pdf"), QDate(2024, 3, 20), fields(8000, at(20), 3000));
    add(QStringLiteral("unread.png"), QDate(2024, 3, 25), fields(std::nullopt, std::nullopt, std::nullopt, true));
    add(QStringLiteral("eob-march.pdf"), QDate(2024, 3, 12), std::nullopt, DocumentKind::Eob);
    showScreen();

    EXPECT_EQ(labelText(QStringLiteral("homeBillsValue")), QStringLiteral("3"));
    EXPECT_EQ(labelText(QStringLiteral("homeEobsValue")), QStringLiteral("1"));
    EXPECT_EQ(labelText(QStringLiteral("homeBillsWithoutEobValue")), QStringLiteral("2"));
    EXPECT_EQ(labelText(QStringLiteral("homeNeedsReviewValue")), QStringLiteral("1"));
    EXPECT_EQ(button(QStringLiteral("homeBillsWithoutEob"))->accessibleName(),
        QStringLiteral("2 bills still without an EOB"));
    EXPECT_EQ(button(QStringLiteral("homeNeedsReview"))->accessibleName(),
        QStringLiteral("1 document whose fields need review"));
    EXPECT_EQ(labelText(QStringLiteral("homeBilled")), QStringLiteral("$200.00"));
    EXPECT_EQ(labelText(QStringLiteral("homeAsked")), QStringLiteral("$80.00"));

    // figure is the button to click, shown is the sorted names the list must show, and label is
    // the focus text the screen must report.
    struct Case {
        const char *figure;
        QStringList shown;
        const char *label;
    };
    const Case cases[] = {
        {"homeBillsWithoutEob", {QStringLiteral("lonely.pdf"), QStringLiteral("unread.png")},
            "Bills still without an EOB"},
        {"homeNeedsReview", {QStringLiteral("unread.png")}, "Documents whose fields need review"},
        {"homeEobs", {QStringLiteral("eob-march.pdf")}, "EOBs"},
        {"homeBills", {QStringLiteral("covered.pdf"), QStringLiteral("lonely.pdf"), QStringLiteral("unread.png")},
            "Bills"},
    };
    for (const Case &c : cases) {
        // Returns to the home before each case, and waits for its rows to be sized again before
        // clicking.
        screen->_handleRouteSelected(QStringLiteral("dashboard"));
        ASSERT_TRUE(waitShown());
        QTest::mouseClick(button(QString::fromLatin1(c.figure)), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currentRoute() == QLatin1String("my_items"); }, 5000))
            << c.figure;
        // The page changes at once; its list loads from the store afterwards.
        EXPECT_TRUE(QTest::qWaitFor([&] { return displayedNames() == c.shown; }, 5000)) << c.figure;
        EXPECT_EQ(displayedNames(), c.shown) << c.figure;
        ASSERT_NE(screen->myItemsSection(), nullptr);
        EXPECT_TRUE(screen->myItemsSection()->focusBar()->isVisible()) << c.figure;
        EXPECT_EQ(screen->itemsFocus(), QString::fromLatin1(c.label));
    }

    // "Show all" brings every document back, and the list view keeps the focus while it switches.
    QTest::mouseClick(screen->myItemsSection()->viewToggle(), Qt::LeftButton);
    EXPECT_EQ(displayedNames().size(), 3);
    auto *showAll = screen->myItemsSection()->findChild<QPushButton *>(QStringLiteral("clearFocusButton"));
    ASSERT_NE(showAll, nullptr);
    QTest::mouseClick(showAll, Qt::LeftButton);
    EXPECT_EQ(displayedNames().size(), 4);
    EXPECT_FALSE(screen->myItemsSection()->focusBar()->isVisible());

    // My Items chosen in the sidebar shows everything.
    screen->_handleRouteSelected(QStringLiteral("dashboard"));
    ASSERT_TRUE(waitShown());
    QTest::mouseClick(button(QStringLiteral("homeNeedsReview")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->itemsFocus().has_value(); }, 5000));
    // Emits the signal the sidebar sends, just as a user's choice would.
    Q_EMIT screen->sidebar()->routeSelected(QStringLiteral("my_items"));
    EXPECT_FALSE(screen->itemsFocus().has_value());
    EXPECT_EQ(displayedNames().size(), 4);
}

TEST_F(DashboardHomeTest, FindingsByTypeOpenTheFindingsViewFilteredAndCarryTheLastAuditDate)
{
    // Three MISSING_EOB flags and one DOUBLE_CHARGE flag give four open findings. The expected
    // text splits them 1 Critical, 3 Warning.
    add(QStringLiteral("bill.pdf"), QDate(2024, 3, 10), fields(5000, at(10)));
    addFlags(QStringLiteral("MISSING_EOB"), 3);
    addFlags(QStringLiteral("DOUBLE_CHARGE"), 1);
    addAuditRun(QDateTime(QDate(2024, 3, 12), QTime(14, 5)));
    showScreen();

    EXPECT_EQ(labelText(QStringLiteral("homeLastAudit")), QStringLiteral("Last audit: Mar 12, 2024 at 2:05 PM"));
    EXPECT_EQ(labelText(QStringLiteral("homeFindingsLine")), QStringLiteral("4 open findings: 1 Critical, 3 Warning"));
    ASSERT_NE(button(QStringLiteral("homeFinding_MISSING_EOB")), nullptr);
    EXPECT_EQ(button(QStringLiteral("homeFinding_MISSING_EOB"))->accessibleName(),
        QStringLiteral("3 Missing EOB findings, Warning"));
    EXPECT_EQ(button(QStringLiteral("homeFinding_DOUBLE_CHARGE"))->accessibleName(),
        QStringLiteral("1 Double Charge finding, Critical"));
    // The first steps stay until an EOB is stored too.
    EXPECT_TRUE(button(QStringLiteral("homeStepBill"))->property("done").toBool());
    EXPECT_FALSE(button(QStringLiteral("homeStepEob"))->property("done").toBool());
    EXPECT_TRUE(button(QStringLiteral("homeStepAudit"))->property("done").toBool());
    EXPECT_EQ(
        button(QStringLiteral("homeStepAudit"))->accessibleName(), QStringLiteral("Step 3 of 3: Run the audit, done"));

    // The type filter is set at once when the view opens. The flag lists fill only after the load,
    // hence the waits for 4 in all and 3 filtered.
    QTest::mouseClick(button(QStringLiteral("homeFinding_MISSING_EOB")), Qt::LeftButton);
    auto *flags = qobject_cast<FlagsContentWidget *>(screen->currentSection());
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->selectedFlagType(), QStringLiteral("MISSING_EOB"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return flags->allFlags().size() == 4; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return flags->filteredFlags().size() == 3; }, 10000));

    screen->_handleRouteSelected(QStringLiteral("dashboard"));
    ASSERT_TRUE(waitShown());
    // All findings opens the same view with no type selected.
    QTest::mouseClick(button(QStringLiteral("homeAllFindings")), Qt::LeftButton);
    flags = qobject_cast<FlagsContentWidget *>(screen->currentSection());
    ASSERT_NE(flags, nullptr);
    EXPECT_FALSE(flags->selectedFlagType().has_value());
}

TEST_F(DashboardHomeTest, ARecentDocumentOpensInItsViewerAndTheFiguresFollowNewDocuments)
{
    // The recent list follows upload time, newest first. newest-eob.pdf was uploaded on day 9,
    // after older.pdf on day 2, so it comes first.
    add(QStringLiteral("older.pdf"), QDate(2024, 3, 1), fields(100, at(1)), DocumentKind::Bill, at(2));
    add(QStringLiteral("newest-eob.pdf"), QDate(2024, 3, 2), std::nullopt, DocumentKind::Eob, at(9));
    std::optional<FileItem> opened;
    // Replaces the viewer with a coroutine that only records which item it got.
    services.context.setImageViewerOpener([&](QWidget *, FileItem item) -> QCoro::Task<void> {
        opened = item;
        co_return;
    });
    showScreen();
    ASSERT_NE(button(QStringLiteral("homeRecent_0")), nullptr);
    EXPECT_EQ(button(QStringLiteral("homeRecent_0"))->accessibleName(), QStringLiteral("Open newest-eob.pdf"));
    EXPECT_EQ(button(QStringLiteral("homeRecent_1"))->accessibleName(), QStringLiteral("Open older.pdf"));
    QTest::mouseClick(button(QStringLiteral("homeRecent_0")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 5000));
    EXPECT_EQ(opened->name(), QStringLiteral("newest-eob.pdf"));
    EXPECT_TRUE(opened->isEob());

    // A document stored while the home is shown: the list reload brings the figures along.
    add(QStringLiteral("later.pdf"), QDate(2024, 3, 3), fields(100, at(3)), DocumentKind::Bill, at(12));
    // The item was added behind the screen's back, so the reload is started by hand. later.pdf,
    // uploaded on day 12, then becomes the first recent document, and the bill count goes from 1
    // to 2.
    screen->_loadItems();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return labelText(QStringLiteral("homeBillsValue")) == QLatin1String("2"); }, 5000));
    EXPECT_EQ(button(QStringLiteral("homeRecent_0"))->accessibleName(), QStringLiteral("Open later.pdf"));
}

TEST_F(DashboardHomeTest, EveryControlIsNamedAndTabGoesTopToBottomThenLeftToRight)
{
    // A bill with an amount due, an EOB and one finding, so that enough controls appear for the
    // count check below.
    add(QStringLiteral("bill.pdf"), QDate(2024, 3, 10), fields(5000, at(10), 9000));
    add(QStringLiteral("eob.pdf"), QDate(2024, 3, 10), std::nullopt, DocumentKind::Eob);
    addFlags(QStringLiteral("MISSING_EOB"), 1);
    showScreen();
    const QList<QAbstractButton *> buttons = home()->findChildren<QAbstractButton *>();
    ASSERT_GE(buttons.size(), 10);
    for (QAbstractButton *b : buttons)
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
    // The money and findings labels are not buttons, so their names are checked one by one.
    for (const char *figure : {"homeBilled", "homeOwed", "homeAsked", "homeDifference", "homeFindingsLine"})
        EXPECT_FALSE(home()->findChild<QLabel *>(QString::fromLatin1(figure))->accessibleName().isEmpty()) << figure;

    // Walk the focus chain from the first control of the home, the next step, through all of them.
    QWidget *first = button(QStringLiteral("homeNextStep"));
    ASSERT_NE(first, nullptr);
    // The window must be active before setFocus takes effect and Tab moves the focus.
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, 2000));
    QList<QWidget *> order {first};
    // At most 40 Tab presses. The walk stops once focus leaves the home, so order holds only the
    // home's own controls.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || !home()->isAncestorOf(now))
            break;
        order.append(now);
    }
    // The chain must reach exactly as many controls as the home has buttons. Any extra stop or
    // skipped button changes the count.
    EXPECT_EQ(order.size(), buttons.size());
    for (int i = 1; i < order.size(); ++i) {
        const QPoint a = order[i - 1]->mapTo(home(), QPoint(0, 0));
        const QPoint b = order[i]->mapTo(home(), QPoint(0, 0));
        // Reading order: the next control starts lower, or on the same row further right; the
        // findings and money cards stand side by side, and the findings column comes first.
        const bool sameRow = std::abs(a.y() - b.y()) < 8;
        EXPECT_TRUE(b.y() > a.y() || (sameRow && b.x() > a.x()))
            << order[i - 1]->objectName().toStdString() << " -> " << order[i]->objectName().toStdString();
    }
}

TEST(DashboardHomeTexts, TheMoneySentenceSaysPlainlyWhenBillsAskMore)
{
    struct Case {
        qint64 due;
        qint64 dueBills;
        qint64 owe;
        qint64 oweEobs;
        QString expected;
    };
    // Case one has no amount due read, so the placeholder shows even though an EOB states an
    // amount owed. Case three asks 123456 and owes 3456, which differ by 120000 cents, or
    // $1,200.00. The last two cases show that paying equal or less gives the same sentence.
    const Case cases[] = {
        {0, 0, 5000, 1, QStringLiteral("What your bills ask shows here once their amount due has been read.")},
        {12000, 2, 0, 0,
            QStringLiteral(
                "Your bills ask $120.00, and no EOB says yet what you owe. Wait for the EOB before paying.")},
        {123456, 2, 3456, 1,
            QStringLiteral(
                "Your bills ask $1,200.00 more than your EOBs say you owe. Ask the provider why before paying.")},
        {5000, 1, 5000, 1, QStringLiteral("Your bills ask no more than your EOBs say you owe.")},
        {4000, 1, 5000, 1, QStringLiteral("Your bills ask no more than your EOBs say you owe.")},
    };
    for (const Case &c : cases) {
        HomeSummary s;
        s.figures.amountDueCents = c.due;
        s.figures.billsWithAmountDue = c.dueBills;
        s.figures.eobOweCents = c.owe;
        s.figures.eobsWithOwe = c.oweEobs;
        EXPECT_EQ(DashboardHome::differenceText(s), c.expected);
    }
    // Thousands get commas, and a negative amount puts its minus sign before the dollar sign: -5
    // cents gives -$0.05.
    EXPECT_EQ(DashboardHome::money(123456789), QStringLiteral("$1,234,567.89"));
    EXPECT_EQ(DashboardHome::money(-5), QStringLiteral("-$0.05"));
}

} // namespace
