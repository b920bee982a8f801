// Cancel cancels, and stored fields can be corrected: the single-file upload in the window with its
// confirm dialog cancelled or closed, and the edit dialog from My items, the viewer and a finding,
// with real widgets offscreen over a real store (and Tesseract for the uploads).
#include "ui/ui_fixture.h"

#include "database/tables.h"
#include "design_system/app_theme.h"
#include "harness/memory_key_value_store.h"
#include "services/audit/audit_service.h"
#include "services/documents/file_item_service.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "services/vault/local_vault_service.h"
#include "support/test_database.h"
#include "ui/documents/file_item_list_model.h"
#include "ui/documents/file_items_view.h"
#include "ui/documents/my_items_section.h"
#include "ui/editing/document_edit_flow.h"
#include "ui/editing/edit_details_dialog.h"
#include "ui/findings/flag_card.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/notifications/app_notice.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/viewer/image_viewer_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <ostream>

// Gives googletest a readable form for QString in failed EXPECT_EQ messages: the text in quotes,
// as UTF-8. It sits outside the anonymous namespace so that googletest's printer lookup can find
// it beside QString.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Directory handed to TesseractBundler by the OCR factory in SetUp; the uploads read text from the
// bill images with it.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);
// Fixed clock for the fixture: it becomes services.now, storeBill dates its upload one day
// earlier, and sampleItem uses it as the upload time.
const QDateTime kNow(QDate(2024, 6, 20), QTime(15, 0));

// Returns the first visible top-level widget of type T, or nullptr. Dialogs that are closed but
// not yet deleted are hidden, so they are skipped and a finished dialog is never taken for a new
// one.
template <typename T> T *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Polls openDialog while QTest::qWaitFor keeps the event loop running, so the dialog can be opened
// by queued work or a coroutine. The lambda stores the match in found through its reference
// capture; on timeout the result is nullptr.
template <typename T> T *waitForDialog(int ms)
{
    T *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = openDialog<T>()) != nullptr; }, ms))
        return nullptr;
    return found;
}

// Fixture for the window tests: a temporary vault and database, a FileItemService on that
// database, and a UiServices context that the dashboard and the flows read. The screen is built
// only when showScreen first asks for it.
class EditWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(vaultRoot());
        // Points the vault root at the temporary directory, so uploaded copies land under
        // vaultRoot() and dateFolder() can look for them there.
        services.store->setValue(PrefsService::kRootDirOverride, vaultRoot());
        services.now = kNow;
        services.context.setFileItemService(&fileItems);
        // Every call builds a new OcrService with its own in-memory preferences, so OCR never
        // reads the fixture's store.
        services.context.setOcrServiceFactory([] {
            return std::make_shared<OcrService>(PrefsService(std::make_shared<MemoryKeyValueStore>()),
                TesseractBundler(kAssets), ProcessRunner::system());
        });
        // The picker answers with whatever `picked` holds when it runs, so upload() must set
        // `picked` before it starts the upload.
        services.context.setFilePicker(
            [this](QWidget *, QStringList) -> QCoro::Task<QStringList> { co_return picked; });
        // Empties OcrService's cache so each test starts without results left by an earlier one.
        OcrService::clearCache();
    }

    void TearDown() override
    {
        // The screen goes first. The dialogs and menus still open are then gathered as QPointers,
        // because deleting one top-level widget can also delete another that it owns. A pointer
        // that has gone null makes delete a no-op.
        screen.reset();
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w) || qobject_cast<QMenu *>(w))
                left.append(w);
        }
        for (const QPointer<QWidget> &w : left)
            delete w.data();
        // Lets deferred deletions and pending events run before the next test builds its widgets.
        QTest::qWait(50);
    }

    QString vaultRoot() const { return dir.path() + QStringLiteral("/vault"); }
    QString dateFolder(const QDate &date) const
    {
        // The vault's dated subfolder for a service date. The cancel test checks it for copies of
        // the uploaded file.
        return vaultRoot() + QStringLiteral("/_BillingDocs/") + LocalVaultService::dateFolderName(date);
    }

    void showScreen()
    {
        // Idempotent: a second call keeps the screen that exists, so tests and upload() can both
        // call it.
        if (screen)
            return;
        screen = std::make_unique<DashboardScreen>(services.context);
        showWindow(*screen, {1280, 860});
        // Opens the My items route directly, then waits briefly so the list is laid out before the
        // test reads it.
        screen->_handleRouteSelected(QStringLiteral("my_items"));
        QTest::qWait(150);
    }

    // Text of the first visible notice on the screen, or an empty string when none is shown.
    QString noticeText() const
    {
        for (auto *n : screen->findChildren<AppNotice *>()) {
            if (n->isVisible())
                return n->text();
        }
        return {};
    }
    bool waitNotice(const QString &text, int ms = 20000)
    {
        // Needs an exact match. The long default timeout leaves room for OCR and saving to finish
        // first.
        return QTest::qWaitFor([&] { return noticeText() == text; }, ms);
    }

    std::vector<BillsLocalData> billRows()
    {
        // Reads the table on the database's worker and blocks until the rows come back. The visit
        // and flag readers below do the same.
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectBills(c); }));
    }
    std::vector<VisitsLocalData> visitRows()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectVisits(c); }));
    }
    std::vector<FlagsLocalData> flagRows()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectFlags(c); }));
    }
    void runAudit()
    {
        // A new AuditService for each run, with the vault taken from the fixture's preferences.
        // The progress callback ignores its arguments.
        AuditService audit(t.db(), services.notifications, LocalVaultService(services.prefs()));
        TestDatabase::await(audit.runAudit([](double, const QString &, const QString &) {}));
    }

    /// Uploads one file through the upload card and waits for the confirm dialog.
    ConfirmExtractionDialog *upload(const QString &file)
    {
        picked = {file};
        showScreen();
        screen->_handleUploadFile();
        // Two minutes, because OCR runs before the confirm dialog appears.
        return waitForDialog<ConfirmExtractionDialog>(120000);
    }

    QString billPng(const QString &name)
    {
        const QString png = dir.path() + QStringLiteral("/") + name;
        // Writes a PNG whose lines of text OCR can read back. It uses EXPECT_TRUE, so a failed
        // write is reported but the path is still returned.
        EXPECT_TRUE(ocr_documents::writeTextPng(png,
            {QStringLiteral("PROVIDER: Riverside Clinic"), QStringLiteral("DATE: 04/02/2024"),
                QStringLiteral("Office visit"), QStringLiteral("Total Due: $245.00")}));
        return png;
    }

    /// A bill stored with its text and fields, as an upload leaves it.
    FileItem storeBill()
    {
        // Skips the upload and OCR entirely: the item goes straight into the store with raw text
        // and parsed fields. addItem's answer carries the id the store assigned.
        FileItem::Fields f;
        f.name = QStringLiteral("clinic.png");
        f.type = QStringLiteral("image");
        f.path = billPng(QStringLiteral("clinic.png"));
        f.serviceDate = QDate(2024, 4, 2);
        f.uploadDate = kNow.addDays(-1);
        f.rawText = QStringLiteral("PROVIDER: Riverside Clinic\nDATE: 04/02/2024\nTotal Due: $245.00");
        ParsedFields::Fields p;
        p.provider = QStringLiteral("Riverside Clinic");
        p.amountCents = 24500;
        p.detectedDate = QDateTime(QDate(2024, 4, 2), QTime(0, 0));
        f.parsed = ParsedFields(p);
        return TestDatabase::await(fileItems.addItem(FileItem(f)));
    }

    QTemporaryDir dir;
    TestDatabase t;
    // Declared after t because its initializer uses t.db(). Members are built in declaration
    // order, so t must come first.
    FileItemService fileItems {t.db()};
    UiServices services;
    QStringList picked;
    std::unique_ptr<DashboardScreen> screen;
};

// ---- Cancel cancels -----------------------------------------------------------------------------

struct CancelWay {
    const char *name;
    // Leaves the confirm dialog one way without saving; each instance of the cancel test uses one
    // way.
    std::function<void(ConfirmExtractionDialog &)> leave;
};

class UploadCancelTest : public EditWindowTest, public ::testing::WithParamInterface<CancelWay> { };

TEST_P(UploadCancelTest, NothingIsStoredAndASecondTryIsFiledAfresh)
{
    const QString png = billPng(QStringLiteral("clinic statement.png"));
    ConfirmExtractionDialog *confirm = upload(png);
    ASSERT_NE(confirm, nullptr);
    // The dialog may be deleted once it is left, so later checks go through a QPointer instead of
    // the raw pointer.
    QPointer<ConfirmExtractionDialog> guard(confirm);
    GetParam().leave(*confirm);
    // The ASSERT message prints whatever notice is shown instead, so a wrong outcome is visible in
    // the failure.
    ASSERT_TRUE(waitNotice(QStringLiteral("Not added"))) << noticeText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, 2000));

    EXPECT_TRUE(billRows().empty());
    EXPECT_TRUE(visitRows().empty());
    // The folder for the service date written in the bill image. It must hold no file, since a
    // cancelled upload keeps no copy.
    EXPECT_TRUE(QDir(dateFolder(QDate(2024, 4, 2))).entryList(QDir::Files).isEmpty()) << "no copy in the vault";
    EXPECT_TRUE(screen->displayedItems().isEmpty());
    // The screen notice is the only trace the cancel may leave; the notification list must stay
    // empty.
    EXPECT_TRUE(services.notifications.notifications().isEmpty()) << "no notice left in the bell";
    runAudit();
    EXPECT_TRUE(flagRows().empty()) << "no finding";

    // The second try is saved under the file's own name: no "_v2" copy, one document.
    ConfirmExtractionDialog *again = upload(png);
    ASSERT_NE(again, nullptr);
    // The second attempt is confirmed. Its saved file must keep the plain name, which shows the
    // cancelled try reserved no name in the vault.
    QTest::mouseClick(again->findChild<QPushButton *>(QStringLiteral("confirmSave")), Qt::LeftButton);
    ASSERT_TRUE(waitNotice(QStringLiteral("Bill saved successfully"))) << noticeText().toStdString();
    EXPECT_EQ(QDir(dateFolder(QDate(2024, 4, 2))).entryList(QDir::Files),
        QStringList {QStringLiteral("clinic statement.png")});
    ASSERT_EQ(billRows().size(), 1u);
    runAudit();
    // A DUPLICATE or DOUBLE_CHARGE finding would mean the cancelled attempt still counted as a
    // document.
    for (const FlagsLocalData &flag : flagRows())
        EXPECT_TRUE(flag.flagType != QLatin1String("DUPLICATE") && flag.flagType != QLatin1String("DOUBLE_CHARGE"))
            << flag.flagType.toStdString();
}

// One instance for each way of leaving the dialog. The name generator uses each CancelWay's name
// as the test name, so the names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Ways, UploadCancelTest,
    ::testing::Values(CancelWay {"CancelButton",
                          [](ConfirmExtractionDialog &d) {
                              QTest::mouseClick(
                                  d.findChild<QPushButton *>(QStringLiteral("confirmCancel")), Qt::LeftButton);
                          }},
        CancelWay {"CloseButton",
            [](ConfirmExtractionDialog &d) {
                QTest::mouseClick(d.findChild<QToolButton *>(QStringLiteral("confirmClose")), Qt::LeftButton);
            }},
        CancelWay {"Escape", [](ConfirmExtractionDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        CancelWay {"WindowClosed", [](ConfirmExtractionDialog &d) { d.close(); }}),
    [](const ::testing::TestParamInfo<CancelWay> &info) { return std::string(info.param.name); });

// ---- the edit dialog ----------------------------------------------------------------------------

TEST(EditDetailsDialogTest, EveryControlIsNamedReachedByTabAndEscCloses)
{
    FileItem::Fields f;
    f.id = QStringLiteral("3");
    f.name = QStringLiteral("clinic.png");
    f.type = QStringLiteral("image");
    f.serviceDate = QDate(2024, 4, 2);
    ParsedFields::Fields p;
    p.provider = QStringLiteral("Riverside Clinic");
    p.amountCents = 24500;
    // Marks the amount as corrected by the user; further down, the amount field's accessible
    // description must say so and the provider's must stay empty.
    p.userFields = QStringList {QStringLiteral("amountCents")};
    f.parsed = ParsedFields(p);
    EditDetailsDialog dialog(FileItem(f), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // The expected Tab order, which is also the reading order. Every control listed must also have
    // an accessible name.
    const QList<QWidget *> controls {dialog.kindField(), dialog.dateField(), dialog.datePickerButton(),
        dialog.providerField(), dialog.amountField(), dialog.amountDueField(), dialog.codeTypeField(),
        dialog.codesField(), dialog.descriptionField(), dialog.cancelButton(), dialog.saveButton()};
    // Tab visits every control once, in reading order.
    dialog.kindField()->setFocus();
    // The walk starts from the focused control and presses Tab size() - 1 times, so `visited` ends
    // with as many entries as `controls`.
    QList<QWidget *> visited {QApplication::focusWidget()};
    for (int i = 1; i < controls.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, controls);
    for (QWidget *control : controls) {
        // A push button without an accessible name is named by its text; every other control must
        // have an accessible name.
        const QString name = control->accessibleName().isEmpty() && qobject_cast<QPushButton *>(control)
            ? static_cast<QPushButton *>(control)->text()
            : control->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << control->objectName().toStdString();
    }
    // The field the user corrected before says so.
    EXPECT_EQ(dialog.amountField()->accessibleDescription(), QStringLiteral("Corrected by you"));
    EXPECT_TRUE(dialog.providerField()->accessibleDescription().isEmpty());

    // A value the field cannot hold is named and keeps the dialog open, with the field focused.
    dialog.amountField()->setText(QStringLiteral("12.345"));
    // Three decimal places cannot be stored as cents, so Save must keep the dialog open, show the
    // error line and put focus back on the amount.
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.errorLine()->isVisible());
    EXPECT_TRUE(dialog.errorLine()->text().contains(QStringLiteral("not an amount")))
        << dialog.errorLine()->text().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), dialog.amountField());

    // Escape closes the dialog without an answer, so any value typed into the fields is dropped.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.answer(), std::nullopt);
}

TEST(EditDetailsDialogTest, OnlyChangedFieldsAreAnswered)
{
    FileItem::Fields f;
    f.id = QStringLiteral("3");
    f.name = QStringLiteral("clinic.png");
    f.serviceDate = QDate(2024, 4, 2);
    ParsedFields::Fields p;
    p.provider = QStringLiteral("Riverside Clinic");
    p.amountCents = 24500;
    p.codeType = QStringLiteral("CPT");
    f.parsed = ParsedFields(p);
    EditDetailsDialog dialog(FileItem(f), nullptr);
    dialog.show();
    // The amount is typed with a currency sign and a thousands separator; it must come back as
    // 124500 cents.
    dialog.amountField()->setText(QStringLiteral("$1,245.00"));
    dialog.dateField()->setText(QStringLiteral("2024-04-03"));
    dialog.codeTypeField()->setCurrentIndex(dialog.codeTypeField()->findData(QStringLiteral("HCPCS")));
    dialog.save();
    ASSERT_TRUE(dialog.answer());
    // Only the three fields that were changed are set. The provider was left alone, so it stays
    // empty in the expected edit.
    DocumentEdit expected;
    expected.amountCents = std::optional<qint64>(124500);
    expected.serviceDate = QDate(2024, 4, 3);
    expected.codeType = std::optional<QString>(QStringLiteral("HCPCS"));
    EXPECT_EQ(*dialog.answer(), expected);

    // Saving with nothing changed answers nothing.
    EditDetailsDialog untouched(FileItem(f), nullptr);
    untouched.show();
    untouched.save();
    EXPECT_EQ(untouched.answer(), std::nullopt);
    EXPECT_FALSE(untouched.isVisible());
}

TEST_F(EditWindowTest, MyItemsMenuEditsTheDocumentAndTheNextAuditUsesIt)
{
    const FileItem stored = storeBill();
    showScreen();
    FileItemsView *view = screen->myItemsSection()->filesView();
    ASSERT_EQ(screen->displayedItems().size(), 1);
    view->setFocus();
    view->setCurrentIndex(view->itemsModel()->index(1));
    // The menu key opens the actions menu for the current row.
    QTest::keyClick(view, Qt::Key_Menu);
    QMenu *menu = view->actionsMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QAction *edit = nullptr;
    // Finds the edit action by its visible text, ellipsis included; if several match, the last one
    // wins.
    for (QAction *a : menu->actions()) {
        if (a->text() == QStringLiteral("Edit details…"))
            edit = a;
    }
    ASSERT_TRUE(edit);
    // Making the action active and pressing Return triggers it the way a keyboard user would.
    menu->setActiveAction(edit);
    QTest::keyClick(menu, Qt::Key_Return);

    EditDetailsDialog *dialog = waitForDialog<EditDetailsDialog>(5000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->providerField()->text(), QStringLiteral("Riverside Clinic"));
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("245.00"));
    EXPECT_EQ(dialog->dateField()->text(), QStringLiteral("2024-04-02"));
    dialog->providerField()->setText(QStringLiteral("Riverside Medical Group"));
    dialog->amountField()->setText(QStringLiteral("254.00"));
    // Return in a line edit must save the dialog without a click on Save.
    QTest::keyClick(dialog->amountField(), Qt::Key_Return); // Enter saves
    ASSERT_TRUE(waitNotice(DocumentEditFlow::savedText())) << noticeText().toStdString();

    const auto rows = billRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].provider, QStringLiteral("Riverside Medical Group"));
    EXPECT_EQ(rows[0].amountCents, 25400);
    ASSERT_EQ(screen->displayedItems().size(), 1);
    const FileItem shown = screen->displayedItems().first();
    // Both edited fields are now marked as the user's, compared in exactly this order.
    EXPECT_EQ(shown.parsed()->userFields(), (QStringList {QStringLiteral("amountCents"), QStringLiteral("provider")}));
    runAudit();
    bool sawMissingEob = false;
    for (const FlagsLocalData &flag : flagRows()) {
        // Only the MISSING_EOB finding for this bill counts; its details must carry the edited
        // provider, which shows the audit read the correction.
        if (flag.flagType == QLatin1String("MISSING_EOB") && flag.billId == stored.id().toLongLong()) {
            sawMissingEob = true;
            EXPECT_TRUE(flag.detailsJson->contains(QStringLiteral("Riverside Medical Group")));
        }
    }
    EXPECT_TRUE(sawMissingEob);

    // Esc closes the dialog and changes nothing.
    screen->myItemsSection()->filesView()->setCurrentIndex(view->itemsModel()->index(1));
    QTest::keyClick(view, Qt::Key_Menu);
    // The menu is looked up again after the key press instead of reusing the earlier pointer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->actionsMenu() && view->actionsMenu()->isVisible(); }, 2000));
    for (QAction *a : view->actionsMenu()->actions()) {
        if (a->text() == QStringLiteral("Edit details…"))
            view->actionsMenu()->setActiveAction(a);
    }
    QTest::keyClick(view->actionsMenu(), Qt::Key_Return);
    EditDetailsDialog *second = waitForDialog<EditDetailsDialog>(5000);
    ASSERT_NE(second, nullptr);
    second->providerField()->setText(QStringLiteral("Typed, then abandoned"));
    QTest::keyClick(second, Qt::Key_Escape);
    // Waits until no edit dialog is visible, and then confirms the stored provider is still the
    // one saved before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog<EditDetailsDialog>() == nullptr; }, 2000));
    EXPECT_EQ(billRows()[0].provider, QStringLiteral("Riverside Medical Group"));
}

TEST_F(EditWindowTest, TheViewerEditsTheDocumentItShows)
{
    const FileItem stored = storeBill();
    // WA_DeleteOnClose makes the close at the end delete the viewer, so it is created with new and
    // no owner.
    auto *viewer = new ImageViewerDialog(stored, stored.path(), nullptr);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The viewer passes its item to this action, which opens the edit dialog for that item's id
    // against the test's store.
    viewer->setEditAction(
        [this](QWidget *over, FileItem item) { return DocumentEditFlow::edit(over, fileItems, item.id()); });
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    ASSERT_TRUE(viewer->editButton()->isVisible());
    QTest::mouseClick(viewer->editButton(), Qt::LeftButton);
    EditDetailsDialog *dialog = waitForDialog<EditDetailsDialog>(5000);
    ASSERT_NE(dialog, nullptr);
    dialog->providerField()->setText(QStringLiteral("Corrected in the viewer"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The save runs asynchronously, so the database is polled until the new provider appears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return billRows()[0].provider == std::optional<QString>(QStringLiteral("Corrected in the viewer")); },
        5000));
    auto *provider = viewer->findChild<QLabel *>(QStringLiteral("providerLabel"));
    ASSERT_TRUE(provider);
    // The viewer may show the correction in the label's text or in its accessible name; either one
    // passes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return provider->accessibleName().contains(QStringLiteral("Corrected"))
                || provider->text().contains(QStringLiteral("Corrected"));
        },
        2000))
        << provider->text().toStdString();
    viewer->close();
}

TEST_F(EditWindowTest, AFindingOpensTheEditOfItsBill)
{
    const FileItem stored = storeBill();
    runAudit();
    std::optional<FlagsLocalData> missing;
    for (const FlagsLocalData &flag : flagRows()) {
        if (flag.flagType == QLatin1String("MISSING_EOB"))
            missing = flag;
    }
    ASSERT_TRUE(missing);
    FlagCardHooks hooks;
    // The hook starts a coroutine lambda at once and returns. Its values are parameters, not
    // captures, so they are copied into the coroutine frame and outlive the hook call. The parent
    // travels as a QPointer, and done reports whether the edit produced an answer.
    hooks.editDocument = [this](qint64 billId, QWidget *parent, std::function<void(bool)> done) {
        [](FileItemService *files, qint64 id, QPointer<QWidget> over,
            std::function<void(bool)> report) -> QCoro::Task<void> {
            auto editing = DocumentEditFlow::edit(over, *files, QString::number(id));
            report((co_await editing).has_value());
        }(&fileItems, billId, parent, std::move(done));
    };
    FlagCard card(*missing, {}, hooks, nullptr);
    card.resize(700, 400);
    card.show();
    card.setExpanded(true, false);
    auto *edit = card.findChild<QPushButton *>(QStringLiteral("editBillDetails"));
    ASSERT_TRUE(edit);
    // The edit button must be in the card's Tab chain as well as clickable.
    EXPECT_TRUE(card.focusChain().contains(edit)) << "reached with Tab";
    QTest::mouseClick(edit, Qt::LeftButton);
    EditDetailsDialog *dialog = waitForDialog<EditDetailsDialog>(5000);
    ASSERT_NE(dialog, nullptr);
    dialog->dateField()->setText(QStringLiteral("2024-04-05"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    auto *saved = card.findChild<QLabel *>(QStringLiteral("editBillSaved"));
    ASSERT_TRUE(saved);
    // Waits for the card's saved label, then checks the stored visit date and that the finding
    // belongs to this bill.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved->isVisible(); }, 5000));
    EXPECT_EQ(billRows()[0].visitDateFull, QStringLiteral("2024-04-05"));
    EXPECT_EQ(stored.id().toLongLong(), missing->billId);
}

// ---- for the accessibility walk and the screenshots -----------------------------------------------

FileItem sampleItem()
{
    // An item with every field filled, shared by the live walk and the screenshots so the dialog
    // shows all of its fields.
    FileItem::Fields f;
    f.id = QStringLiteral("3");
    f.name = QStringLiteral("riverside statement.png");
    f.type = QStringLiteral("image");
    f.path = QStringLiteral("/vault/riverside statement.png");
    f.serviceDate = QDate(2024, 4, 2);
    f.uploadDate = kNow;
    ParsedFields::Fields p;
    p.provider = QStringLiteral("Riverside Clinic");
    p.amountCents = 24500;
    p.amountDueCents = 4500;
    p.codeType = QStringLiteral("CPT");
    p.codes = QStringLiteral("99213, 81002");
    p.description = QStringLiteral("Office visit and urinalysis");
    p.userFields = QStringList {QStringLiteral("amountCents")};
    f.parsed = ParsedFields(p);
    return FileItem(f);
}

// Skipped unless the environment variable names a directory. The test writes a "ready" file there,
// then keeps the dialog open until a "done" file appears or a minute passes.
TEST(EditDetailsLive, ShowUntilToldToStop)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_LIVE_EDIT");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLYWICK_LIVE_EDIT not set";
    QDir().mkpath(dir);
    EditDetailsDialog dialog(sampleItem(), nullptr);
    dialog.setModal(false);
    dialog.show();
    const QString done = QDir(dir).filePath(QStringLiteral("done"));
    // A "done" file left by an earlier run is removed before "ready" is written, so the wait
    // cannot end at once.
    QFile::remove(done);
    QFile(QDir(dir).filePath(QStringLiteral("ready"))).open(QIODevice::WriteOnly);
    (void)QTest::qWaitFor([&] { return QFile::exists(done); }, 60000);
}

// Skipped unless the environment variable names an output directory. It saves one image for each
// theme and window size.
TEST_F(EditWindowTest, Screenshots)
{
    const QString out = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "TALLYWICK_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    storeBill();
    for (const bool dark : {false, true}) {
        // The theme is applied before the screen is built. The screen is dropped after each theme,
        // so the dark pass builds a fresh one.
        AppTheme::apply(dark);
        showScreen();
        for (const QSize size : {QSize(1024, 600), QSize(1280, 820), QSize(1920, 1080)}) {
            screen->resize(size);
            QTest::qWait(300);
            EditDetailsDialog dialog(sampleItem(), screen.get());
            dialog.show();
            QTest::qWait(400);
            // The dialog is a separate window, so the screen's grab leaves it out. It is painted
            // onto the grab at its offset from the screen's origin.
            QImage image = screen->grab().toImage();
            {
                // The painter sits in its own scope so that it ends before the image is saved.
                QPainter p(&image);
                p.drawPixmap(dialog.mapToGlobal(QPoint(0, 0)) - screen->mapToGlobal(QPoint(0, 0)), dialog.grab());
            }
            // File names read like dark_1280x820_edit_details.png.
            EXPECT_TRUE(image.save(out
                + QStringLiteral("/%1_%2x%3_edit_details.png")
                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                      .arg(size.width())
                      .arg(size.height())));
            dialog.close();
        }
        screen.reset();
    }
    // Puts back the light theme so that tests run later start from it.
    AppTheme::apply(false);
}

} // namespace
