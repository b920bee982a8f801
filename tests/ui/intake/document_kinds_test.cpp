// Bills and explanations of benefits in the window, with real widgets offscreen: the confirm
// dialog's bill/EOB choice (alone, and through the real pipeline and Tesseract on generated
// documents), the "EOB" chip, and the card action that turns a stored bill into an EOB and back.
#include "ui/ui_fixture.h"

#include "database/tables.h"
#include "design_system/app_theme.h"
#include "harness/memory_key_value_store.h"
#include "services/documents/file_item_service.h"
#include "services/eob_documents.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "services/parsing/confirm_extraction_rules.h"
#include "services/parsing/document_reader.h"
#include "support/test_database.h"
#include "ui/documents/file_item_list_model.h"
#include "ui/documents/file_item_texts.h"
#include "ui/documents/file_items_view.h"
#include "ui/documents/my_items_section.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/notifications/app_notice.h"
#include "ui/shell/dashboard_screen.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <ostream>

// Lets GoogleTest print a QString as quoted text in failure messages instead of raw bytes. It sits
// at global scope, outside the anonymous namespace, so GoogleTest's lookup finds it for QString
// arguments.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The build's asset folder. The OCR factory in the window fixture hands it to TesseractBundler.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);
const QDateTime kNow(QDate(2024, 6, 20), QTime(15, 0));

// Joins a generated EOB's lines with newlines, giving the plain text that the reader and the
// dialog take as input.
QString eobText(const eob_documents::EobDocument &eob)
{
    return eob.lines.join(QLatin1Char('\n'));
}

// Only the chip texts, in the order FileItemTexts gives them, so whole lists can be compared,
// including the EOB chip's place before the state chip.
QStringList chipTexts(const FileItem &item, FileItemTexts::Variant variant)
{
    QStringList out;
    for (const FileItemTexts::Chip &chip : FileItemTexts::chips(item, variant))
        out << chip.text;
    return out;
}

// Found by object name, so the tests need no accessor on the dialog; the result is null if the
// dialog has no such button.
QPushButton *saveButton(const ConfirmExtractionDialog &d)
{
    return d.findChild<QPushButton *>(QStringLiteral("confirmSave"));
}

// The amount's label is the field label whose buddy is the amount field or contains it. An empty
// string means no label matched, so a failed comparison shows "" instead of crashing.
QString amountLabel(const ConfirmExtractionDialog &d)
{
    for (auto *label : d.findChildren<QLabel *>(QStringLiteral("confirmFieldLabel"))) {
        if (label->buddy() && label->buddy()->isAncestorOf(d.amountField()))
            return label->text();
    }
    return {};
}

// ---- the dialog on its own ----------------------------------------------------------------------

TEST(ConfirmKindChoiceTest, RecognisedEobIsPreselectedAndSwitchingShowsEachKindsFields)
{
    UiServices s;
    const QString text = eobText(eob_documents::lineItemEob());
    // The test asserts the reader's own verdict first, so a change in the EOB rules fails here and
    // not deeper in the dialog checks.
    const DocumentReader::Reading reading = DocumentReader().read(text);
    ASSERT_EQ(reading.kind, DocumentKind::Eob);
    // Passing a kind is what gives the dialog its bill/EOB choice. The constructor without one
    // (see the test with no kind) shows none.
    ConfirmExtractionDialog dialog(text, reading.fields, reading.kind, kNow, nullptr);
    showWindow(dialog, {720, 720});

    QRadioButton *bill = dialog.kindOption(DocumentKind::Bill);
    QRadioButton *eob = dialog.kindOption(DocumentKind::Eob);
    ASSERT_TRUE(bill && eob);
    EXPECT_TRUE(eob->isChecked());
    EXPECT_FALSE(bill->isChecked());
    EXPECT_EQ(bill->accessibleName(), QStringLiteral("Bill"));
    EXPECT_EQ(eob->accessibleName(), QStringLiteral("EOB (Explanation of Benefits)"));
    // The EOB's own fields: the amount billed, its provider and service date, and what it paid.
    EXPECT_EQ(dialog.amountField()->text(), QStringLiteral("325.00"));
    EXPECT_EQ(dialog.providerField()->text(), QStringLiteral("Lakeside Family Practice"));
    EXPECT_EQ(dialog.dateField()->text(), QStringLiteral("04/02/2024"));
    // The label and the field's accessible name both follow the kind: "Amount billed" for an EOB,
    // "Amount" for a bill.
    EXPECT_EQ(amountLabel(dialog), QStringLiteral("Amount billed"));
    EXPECT_EQ(dialog.amountField()->accessibleName(), QStringLiteral("Amount billed"));
    EXPECT_EQ(saveButton(dialog)->text(), QStringLiteral("Save this EOB"));
    auto *details = dialog.findChild<QLabel *>(QStringLiteral("confirmEobDetails"));
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isVisible());
    // Streaming the label's text into the failure message shows what the details line actually
    // said.
    EXPECT_TRUE(details->text().contains(QStringLiteral("Plan paid: $168.00"))) << details->text().toStdString();
    EXPECT_TRUE(details->text().contains(QStringLiteral("3 services"))) << details->text().toStdString();

    // Tab from the OCR text reaches the chosen option; an arrow key chooses the other one.
    dialog.findChild<QPlainTextEdit *>(QStringLiteral("confirmOcrText"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab into an exclusive radio group lands on the checked option, here the EOB, not on the
    // first option.
    ASSERT_EQ(QApplication::focusWidget(), eob) << QApplication::focusWidget()->objectName().toStdString();
    // An arrow key inside the group moves focus and checks the neighbour at once; Left from EOB
    // gives Bill.
    QTest::keyClick(eob, Qt::Key_Left);
    EXPECT_TRUE(bill->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), bill);
    EXPECT_EQ(dialog.kind(), DocumentKind::Bill);
    // The expected bill amount comes from reading the same text with the bill rules, so the test
    // doesn't hard-code which figure those rules pick.
    const ParsedFields asBill = DocumentReader().read(text, DocumentKind::Bill).fields;
    EXPECT_EQ(dialog.amountField()->text(), ConfirmExtractionRules::amountText(asBill.amountCents()));
    EXPECT_EQ(amountLabel(dialog), QStringLiteral("Amount"));
    EXPECT_EQ(saveButton(dialog)->text(), QStringLiteral("Save this bill"));
    EXPECT_FALSE(details->isVisible());
    // The next Tab leaves the choice for the date.
    QTest::keyClick(bill, Qt::Key_Tab);
    // Tab leaves the group as a whole for the date field; it does not visit the unchecked option.
    EXPECT_EQ(QApplication::focusWidget(), dialog.dateField());

    // What the user typed stays when the kind changes; the rest follows the kind.
    dialog.providerField()->clear();
    // The provider is edited by hand before switching back. Typed text must survive the kind
    // change, while the untouched amount returns to the EOB reading's 325.00.
    QTest::keyClicks(dialog.providerField(), QStringLiteral("Lakeside Practice"));
    bill->setFocus();
    QTest::keyClick(bill, Qt::Key_Right);
    EXPECT_TRUE(eob->isChecked());
    EXPECT_EQ(dialog.providerField()->text(), QStringLiteral("Lakeside Practice"));
    EXPECT_EQ(dialog.amountField()->text(), QStringLiteral("325.00"));

    QTest::mouseClick(saveButton(dialog), Qt::LeftButton);
    // The answer carries the chosen kind and the fields as the user left them. The codes were
    // never edited, so they must equal the reading's.
    const std::optional<ConfirmAnswer> answer = dialog.documentAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, DocumentKind::Eob);
    EXPECT_EQ(answer->fields.amountCents(), 32500);
    EXPECT_EQ(answer->fields.provider(), QStringLiteral("Lakeside Practice"));
    EXPECT_EQ(answer->fields.detectedDate()->date(), QDate(2024, 4, 2));
    EXPECT_EQ(answer->fields.codes(), reading.fields.codes());
}

TEST(ConfirmKindChoiceTest, RecognisedBillSwitchedToEobWithSpaceAndCancelAnswersNothing)
{
    UiServices s;
    const QString text
        = QStringLiteral("RIVERSIDE CLINIC\nDATE: 04/02/2024\nCPT 99213 Office visit\nTotal Due: $245.00");
    const DocumentReader::Reading reading = DocumentReader().read(text);
    ASSERT_EQ(reading.kind, DocumentKind::Bill);
    ConfirmExtractionDialog dialog(text, reading.fields, reading.kind, kNow, nullptr);
    showWindow(dialog, {720, 720});
    ASSERT_TRUE(dialog.kindOption(DocumentKind::Bill)->isChecked());
    dialog.kindOption(DocumentKind::Eob)->setFocus();
    // Space on a focused, unchecked radio button checks it.
    QTest::keyClick(dialog.kindOption(DocumentKind::Eob), Qt::Key_Space);
    EXPECT_EQ(dialog.kind(), DocumentKind::Eob);
    EXPECT_EQ(saveButton(dialog)->text(), QStringLiteral("Save this EOB"));
    // The EOB rules find no amount billed here: the bill's reading fills the gap.
    EXPECT_EQ(dialog.amountField()->text(), ConfirmExtractionRules::amountText(reading.fields.amountCents()));
    // Escape closes the dialog without an answer, the same as cancelling.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.documentAnswer());
}

TEST(ConfirmKindChoiceTest, AnEobWithoutAmountOrDateAsksBeforeItIsSaved)
{
    UiServices s;
    const QString text = QStringLiteral("Summit Mutual Insurance\nEXPLANATION OF BENEFITS\nTHIS IS NOT A BILL\n"
                                        "Provider: Lakeside Family Practice");
    const DocumentReader::Reading reading = DocumentReader().read(text);
    ASSERT_EQ(reading.kind, DocumentKind::Eob);
    ConfirmExtractionDialog dialog(text, reading.fields, reading.kind, kNow, nullptr);
    showWindow(dialog, {720, 720});
    EXPECT_TRUE(dialog.amountField()->text().isEmpty());

    // "Go back" keeps the dialog open and answers nothing.
    QTest::mouseClick(saveButton(dialog), Qt::LeftButton);
    // Returns the open missing-fields message box, or null when none is showing.
    QMessageBox *question = dialog.missingFieldsQuestion();
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->isVisible());
    // The expected text comes from the rules themselves: an EOB with an empty amount and no date.
    EXPECT_EQ(question->text(), *ConfirmExtractionRules::missingEobFieldsQuestion(DocumentKind::Eob, QString(), false));
    QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmGoBack")), Qt::LeftButton);
    // Polled for up to two seconds because the box may be removed only after the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.missingFieldsQuestion() == nullptr; }, 2000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.documentAnswer());

    // A date chosen in the picker leaves only the amount to ask about; "Save anyway" saves.
    dialog.setSelectedDate(QDate(2024, 4, 2));
    QTest::mouseClick(saveButton(dialog), Qt::LeftButton);
    question = dialog.missingFieldsQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), *ConfirmExtractionRules::missingEobFieldsQuestion(DocumentKind::Eob, QString(), true));
    QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmSaveAnyway")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 2000));
    const std::optional<ConfirmAnswer> answer = dialog.documentAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, DocumentKind::Eob);
    // The missing amount is saved as absent, not as zero.
    EXPECT_FALSE(answer->fields.amountCents());
    EXPECT_EQ(answer->fields.detectedDate()->date(), QDate(2024, 4, 2));
}

TEST(ConfirmKindChoiceTest, TheDialogWithoutAKindHasNoChoiceAndSavesABill)
{
    UiServices s;
    // No kind is passed, so there is no choice and the save is a bill. Even EOB text with empty
    // fields raises no missing-fields question; the question is asked only for the EOB kind.
    ConfirmExtractionDialog dialog(eobText(eob_documents::summaryEob()), ParsedFields(), kNow, nullptr);
    showWindow(dialog, {720, 720});
    EXPECT_EQ(dialog.kindOption(DocumentKind::Eob), nullptr);
    EXPECT_EQ(saveButton(dialog)->text(), QStringLiteral("Save this bill"));
    QTest::mouseClick(saveButton(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.missingFieldsQuestion(), nullptr);
    ASSERT_TRUE(dialog.documentAnswer());
    EXPECT_EQ(dialog.documentAnswer()->kind, DocumentKind::Bill);
}

// Runs only when TALLYWICK_LIVE_CONFIRM names a folder: the dialog of a recognised EOB stays open
// until a file named "done" appears there (or a minute passes), for a screen reader's check.
TEST(ConfirmKindChoiceLive, ShowUntilToldToStop)
{
    // Skipped unless the variable names a folder. The test writes "ready" there and then waits for
    // an outside "done" file.
    const QString dir = qEnvironmentVariable("TALLYWICK_LIVE_CONFIRM");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLYWICK_LIVE_CONFIRM not set";
    QDir().mkpath(dir);
    const QString text = eobText(eob_documents::lineItemEob());
    const DocumentReader::Reading reading = DocumentReader().read(text);
    ConfirmExtractionDialog dialog(text, reading.fields, reading.kind, kNow, nullptr);
    // Non-modal, so the wait loop below keeps processing events while a person inspects the
    // dialog.
    dialog.setModal(false);
    dialog.show();
    const QString done = QDir(dir).filePath(QStringLiteral("done"));
    QFile::remove(done);
    // Opening a QFile for writing creates the empty "ready" file; the temporary closes it right
    // away.
    QFile(QDir(dir).filePath(QStringLiteral("ready"))).open(QIODevice::WriteOnly);
    (void)QTest::qWaitFor([&] { return QFile::exists(done); }, 60000);
}

// ---- the chip ---------------------------------------------------------------------------------------

TEST(DocumentKindChipTest, AnEobSaysSoBeforeItsStateOnCardsAndRows)
{
    // Builds a card item of either kind. EOB ids use the "eob-" prefix, parsed fields hold only an
    // amount, and raw text is optional, so the parsed and text flags select the state chip.
    const auto item = [](DocumentKind kind, bool parsed, bool text) {
        FileItem::Fields f;
        f.id = kind == DocumentKind::Eob ? QStringLiteral("eob-1") : QStringLiteral("1");
        f.name = QStringLiteral("statement.pdf");
        f.type = QStringLiteral("pdf");
        f.path = QStringLiteral("/vault/statement.pdf");
        f.uploadDate = kNow;
        f.serviceDate = kNow.date();
        f.kind = kind;
        if (parsed) {
            ParsedFields::Fields p;
            p.amountCents = 1250;
            f.parsed = ParsedFields(p);
        }
        if (text)
            f.rawText = QStringLiteral("text");
        return FileItem(f);
    };
    struct Case {
        DocumentKind kind;
        bool parsed, text;
        QStringList card, row;
    };
    // The EOB chip always comes first. Without a parse, stored text gives "Needs review" on a card
    // but "Needs Review" on a row. With neither text nor a parse there is no state chip, so a bill
    // in that state shows no chips at all.
    const Case cases[] = {
        {DocumentKind::Eob, true, true, {QStringLiteral("EOB"), QStringLiteral("Parsed")},
            {QStringLiteral("EOB"), QStringLiteral("Parsed")}},
        {DocumentKind::Eob, false, true, {QStringLiteral("EOB"), QStringLiteral("Needs review")},
            {QStringLiteral("EOB"), QStringLiteral("Needs Review")}},
        {DocumentKind::Eob, false, false, {QStringLiteral("EOB")}, {QStringLiteral("EOB")}},
        {DocumentKind::Bill, true, true, {QStringLiteral("Parsed")}, {QStringLiteral("Parsed")}},
        {DocumentKind::Bill, false, false, {}, {}},
    };
    for (const Case &c : cases) {
        const FileItem i = item(c.kind, c.parsed, c.text);
        EXPECT_EQ(chipTexts(i, FileItemTexts::Variant::card), c.card);
        EXPECT_EQ(chipTexts(i, FileItemTexts::Variant::row), c.row);
    }
    // The accessible description mentions EOB only for EOB items, so screen readers hear the same
    // thing the chip shows.
    EXPECT_TRUE(
        FileItemTexts::accessibleDescription(item(DocumentKind::Eob, true, true)).contains(QStringLiteral("EOB")));
    EXPECT_FALSE(
        FileItemTexts::accessibleDescription(item(DocumentKind::Bill, true, true)).contains(QStringLiteral("EOB")));
}

// ---- in the window, over a real store -------------------------------------------------------------

template <typename T> T *openDialog()
{
    // Returns the first visible top-level widget of type T, or null if there is none.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

template <typename T> T *waitForDialog(int ms)
{
    T *found = nullptr;
    // The predicate stores each attempt in found, so the dialog seen on the successful poll is
    // returned. Null is returned on timeout.
    if (!QTest::qWaitFor([&] { return (found = openDialog<T>()) != nullptr; }, ms))
        return nullptr;
    return found;
}

class DocumentKindsWindowTest : public ::testing::Test {
protected:
    // Each test gets a vault folder inside its own temporary directory through the root-folder
    // preference. OCR services are built fresh with their own in-memory preferences. The file
    // picker returns whatever picked holds when it is called.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(vaultRoot());
        services.store->setValue(PrefsService::kRootDirOverride, vaultRoot());
        services.now = kNow;
        services.context.setFileItemService(&fileItems);
        services.context.setOcrServiceFactory([] {
            return std::make_shared<OcrService>(PrefsService(std::make_shared<MemoryKeyValueStore>()),
                TesseractBundler(kAssets), ProcessRunner::system());
        });
        services.context.setFilePicker(
            [this](QWidget *, QStringList) -> QCoro::Task<QStringList> { co_return picked; });
        // Called on the class, so cached recognition results from an earlier test can't answer for
        // this one.
        OcrService::clearCache();
    }

    // The screen goes first, then any dialogs and menus left open. Each is held in a QPointer, so
    // one already deleted with an earlier widget becomes null, and deleting null does nothing. The
    // short wait lets deferred deletions run.
    void TearDown() override
    {
        screen.reset();
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w) || qobject_cast<QMenu *>(w))
                left.append(w);
        }
        for (const QPointer<QWidget> &w : left)
            delete w.data();
        QTest::qWait(50);
    }

    QString vaultRoot() const { return dir.path() + QStringLiteral("/vault"); }

    void showScreen()
    {
        screen = std::make_unique<DashboardScreen>(services.context);
        showWindow(*screen, {1280, 860});
        // Opens the my-items view, then waits briefly for the items to load and lay out.
        screen->_handleRouteSelected(QStringLiteral("my_items"));
        QTest::qWait(150);
    }

    // Text of the first visible notice on the screen, or empty when none is showing.
    QString noticeText() const
    {
        for (auto *n : screen->findChildren<AppNotice *>()) {
            if (n->isVisible())
                return n->text();
        }
        return {};
    }
    // The default wait is long because a notice can follow a full OCR pass.
    bool waitNotice(const QString &text, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return noticeText() == text; }, ms);
    }

    // Reads the tables directly, so the tests can check which table a saved item ended up in,
    // apart from what the screen shows.
    std::vector<EobsLocalData> eobRows()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectEobs(c); }));
    }
    std::vector<BillsLocalData> billRows()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectBills(c); }));
    }

    /// Uploads one file through the upload card and waits for the confirm dialog.
    ConfirmExtractionDialog *upload(const QString &file)
    {
        // picked must be set before the upload starts, because the picker returns it. The
        // two-minute wait covers real recognition of the image.
        picked = {file};
        showScreen();
        screen->_handleUploadFile();
        return waitForDialog<ConfirmExtractionDialog>(120000);
    }

    // Members are built in declaration order. t must come before fileItems, which takes t.db() in
    // its initialiser.
    QTemporaryDir dir;
    TestDatabase t;
    FileItemService fileItems {t.db()};
    UiServices services;
    QStringList picked;
    std::unique_ptr<DashboardScreen> screen;
};

TEST_F(DocumentKindsWindowTest, ARecognisedEobStoredAsABillWhenTheUserSaysSo)
{
    const QString png = dir.path() + QStringLiteral("/line-item eob.png");
    ASSERT_TRUE(eob_documents::writeWidePng(png, eob_documents::lineItemEob().lines));
    ConfirmExtractionDialog *confirm = upload(png);
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->kindOption(DocumentKind::Eob)->isChecked());
    EXPECT_EQ(confirm->providerField()->text(), QStringLiteral("Lakeside Family Practice"));
    EXPECT_EQ(confirm->amountField()->text(), QStringLiteral("325.00"));
    EXPECT_EQ(confirm->dateField()->text(), QStringLiteral("04/02/2024"));

    // A mouse click on the option overrides the recognised EOB kind before saving.
    QTest::mouseClick(confirm->kindOption(DocumentKind::Bill), Qt::LeftButton);
    EXPECT_EQ(saveButton(*confirm)->text(), QStringLiteral("Save this bill"));
    QTest::mouseClick(saveButton(*confirm), Qt::LeftButton);
    ASSERT_TRUE(waitNotice(QStringLiteral("Bill saved successfully"))) << noticeText().toStdString();
    ASSERT_EQ(screen->displayedItems().size(), 1);
    EXPECT_FALSE(screen->displayedItems().first().isEob());
    // Saved as a bill: nothing in the EOB table and exactly one bill row.
    EXPECT_TRUE(eobRows().empty());
    EXPECT_EQ(billRows().size(), 1u);
}

TEST_F(DocumentKindsWindowTest, ARecognisedBillStoredAsAnEobWhenTheUserSaysSoAndShowsItsChip)
{
    const QString png = dir.path() + QStringLiteral("/clinic statement.png");
    ASSERT_TRUE(ocr_documents::writeTextPng(png,
        {QStringLiteral("PROVIDER: Riverside Clinic"), QStringLiteral("DATE: 04/02/2024"),
            QStringLiteral("Total Due: $245.00")}));
    ConfirmExtractionDialog *confirm = upload(png);
    ASSERT_NE(confirm, nullptr);
    QRadioButton *bill = confirm->kindOption(DocumentKind::Bill);
    EXPECT_TRUE(bill->isChecked());
    bill->setFocus();
    QTest::keyClick(bill, Qt::Key_Right);
    ASSERT_TRUE(confirm->kindOption(DocumentKind::Eob)->isChecked());
    EXPECT_EQ(confirm->amountField()->text(), QStringLiteral("245.00"));
    QTest::mouseClick(saveButton(*confirm), Qt::LeftButton);
    ASSERT_TRUE(waitNotice(QStringLiteral("EOB saved successfully"))) << noticeText().toStdString();

    ASSERT_EQ(screen->displayedItems().size(), 1);
    const FileItem stored = screen->displayedItems().first();
    EXPECT_TRUE(stored.isEob());
    // Stored EOBs take ids starting with "eob-", as in the chip test's items.
    EXPECT_TRUE(stored.id().startsWith(QStringLiteral("eob-")));
    EXPECT_TRUE(billRows().empty());
    const auto eobs = eobRows();
    ASSERT_EQ(eobs.size(), 1u);
    // The service date read from "DATE:" is stored in the EOB row in year-month-day form.
    EXPECT_EQ(eobs[0].visitDateFull, QStringLiteral("2024-04-02"));
    // The card and the list say so.
    const QModelIndex card = screen->myItemsSection()->filesView()->itemsModel()->index(1);
    EXPECT_TRUE(card.data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("EOB")));
    EXPECT_EQ(chipTexts(stored, FileItemTexts::Variant::card).first(), QStringLiteral("EOB"));
}

TEST_F(DocumentKindsWindowTest, TheCardActionTurnsAStoredBillIntoAnEobAndBack)
{
    const eob_documents::EobDocument eob = eob_documents::summaryEob();
    const QString path = dir.path() + QStringLiteral("/summary.png");
    ASSERT_TRUE(eob_documents::writeWidePng(path, eob.lines));
    // Stored as a bill, as a vault made before EOBs were told apart has them.
    FileItem::Fields f;
    f.name = QStringLiteral("summary.png");
    f.type = QStringLiteral("image");
    f.path = path;
    f.serviceDate = QDate(2024, 6, 1);
    f.uploadDate = kNow.addDays(-1);
    f.rawText = eobText(eob);
    ParsedFields::Fields asBill;
    asBill.provider = QStringLiteral("Blue Harbor Health Plan");
    asBill.amountCents = 12770;
    f.parsed = ParsedFields(asBill);
    // Added and awaited before the screen is built, so the first load already shows the item.
    TestDatabase::await(fileItems.addItem(FileItem(f)));
    showScreen();
    FileItemsView *view = screen->myItemsSection()->filesView();
    ASSERT_EQ(screen->displayedItems().size(), 1);

    // Opens the card's menu with the Menu key and picks an entry by exact text; if two entries
    // match, the last wins. A failed ASSERT here leaves only the lambda, so the waitNotice that
    // follows reports the failure too.
    const auto chooseFromMenu = [&](const QString &action) {
        view->setFocus();
        view->setCurrentIndex(view->itemsModel()->index(1));
        QTest::keyClick(view, Qt::Key_Menu);
        QMenu *menu = view->actionsMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
        QAction *found = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text() == action)
                found = a;
        }
        ASSERT_TRUE(found) << action.toStdString();
        // Chosen with the keyboard: arrows to the entry, Enter.
        menu->setActiveAction(found);
        QTest::keyClick(menu, Qt::Key_Return);
    };

    chooseFromMenu(QStringLiteral("Mark as EOB"));
    ASSERT_TRUE(waitNotice(QStringLiteral("Marked as EOB"))) << noticeText().toStdString();
    ASSERT_EQ(screen->displayedItems().size(), 1);
    FileItem item = screen->displayedItems().first();
    EXPECT_TRUE(item.isEob());
    // Read again from its stored text by the EOB rules: the provider and the amount billed.
    EXPECT_EQ(item.parsed()->provider(), eob.provider);
    EXPECT_EQ(item.parsed()->amountCents(), eob.billed);
    EXPECT_EQ(item.serviceDate(), eob.serviceDate);
    EXPECT_TRUE(billRows().empty());
    EXPECT_EQ(eobRows().size(), 1u);
    EXPECT_TRUE(
        view->itemsModel()->index(1).data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("EOB")));

    chooseFromMenu(QStringLiteral("Mark as bill"));
    ASSERT_TRUE(waitNotice(QStringLiteral("Marked as bill"))) << noticeText().toStdString();
    ASSERT_EQ(screen->displayedItems().size(), 1);
    EXPECT_FALSE(screen->displayedItems().first().isEob());
    EXPECT_TRUE(eobRows().empty());
    EXPECT_EQ(billRows().size(), 1u);
}

TEST_F(DocumentKindsWindowTest, Screenshots)
{
    // Runs only when the variable names an output folder; images are written there and never
    // compared.
    const QString out = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "TALLYWICK_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    const eob_documents::EobDocument eob = eob_documents::lineItemEob();
    const QString eobPath = dir.path() + QStringLiteral("/lakeside eob.png");
    ASSERT_TRUE(eob_documents::writeWidePng(eobPath, eob.lines));
    const QString billText = QStringLiteral("LAKESIDE FAMILY PRACTICE\nPatient statement\nDATE: 04/02/2024\n"
                                            "Office visit, urinalysis, strep test\nTotal Due: $325.00");
    const QString billPath = dir.path() + QStringLiteral("/lakeside statement.png");
    ASSERT_TRUE(ocr_documents::writeTextPng(billPath, billText.split(QLatin1Char('\n'))));
    // One bill and one EOB are stored, each with the kind and fields the reader gave its text, so
    // the grid and list show both.
    for (const auto &[path, text] : {std::pair {billPath, billText}, std::pair {eobPath, eobText(eob)}}) {
        const DocumentReader::Reading r = DocumentReader().read(text);
        FileItem::Fields f;
        f.name = QFileInfo(path).fileName();
        f.type = QStringLiteral("image");
        f.path = path;
        f.serviceDate = QDate(2024, 4, 2);
        f.uploadDate = kNow.addDays(-1);
        f.rawText = text;
        f.parsed = r.fields;
        f.kind = r.kind;
        TestDatabase::await(fileItems.addItem(FileItem(f)));
    }

    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString theme = dark ? QStringLiteral("dark_") : QStringLiteral("light_");
        // Waits for painting to settle, then saves the widget as a theme-prefixed PNG.
        const auto save = [&](QWidget &w, const QString &name) {
            QTest::qWait(300);
            EXPECT_TRUE(w.grab().save(out + QLatin1Char('/') + theme + name + QStringLiteral(".png")));
        };
        for (const DocumentKind kind : {DocumentKind::Eob, DocumentKind::Bill}) {
            const QString text = kind == DocumentKind::Eob ? eobText(eob) : billText;
            const DocumentReader::Reading r = DocumentReader().read(text);
            ConfirmExtractionDialog confirm(text, r.fields, r.kind, kNow, nullptr);
            showWindow(confirm, {720, 720});
            // Focus goes to the chosen option so its focus ring appears in the picture.
            confirm.kindOption(r.kind)->setFocus();
            save(confirm, kind == DocumentKind::Eob ? QStringLiteral("confirm_eob") : QStringLiteral("confirm_bill"));
        }
        {
            const QString text
                = QStringLiteral("EXPLANATION OF BENEFITS\nThis is not a bill\nProvider: Lakeside Family Practice");
            const DocumentReader::Reading r = DocumentReader().read(text);
            ConfirmExtractionDialog confirm(text, r.fields, r.kind, kNow, nullptr);
            showWindow(confirm, {720, 720});
            // Text with no amount or date, so saving as an EOB opens the question that is captured
            // next.
            QTest::mouseClick(saveButton(confirm), Qt::LeftButton);
            ASSERT_TRUE(confirm.missingFieldsQuestion());
            save(*confirm.missingFieldsQuestion(), QStringLiteral("confirm_eob_question"));
        }
        showScreen();
        save(*screen, QStringLiteral("my_items_eob_grid"));
        // Captures the list view, then toggles back, so the menu below opens from the same view as
        // in the card-action test.
        screen->_toggleView();
        save(*screen, QStringLiteral("my_items_eob_list"));
        screen->_toggleView();
        FileItemsView *view = screen->myItemsSection()->filesView();
        view->setFocus();
        view->setCurrentIndex(view->itemsModel()->index(1));
        QTest::keyClick(view, Qt::Key_Menu);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->actionsMenu() && view->actionsMenu()->isVisible(); }, 2000));
        save(*view->actionsMenu(), QStringLiteral("file_actions_menu"));
        view->actionsMenu()->close();
        // The screen is dropped, so the next theme builds a new one with the new colours.
        screen.reset();
    }
    // Restores the light theme for any tests that run after this one.
    AppTheme::apply(false);
}

} // namespace
