#include "services/intake/upload_pipeline.h"

#include "base/debug_log.h"
#include "database/sql_connection.h"
#include "database/tables.h"
#include "harness/memory_key_value_store.h"
#include "platform/qprocess_runner.h"
#include "services/app/notification_service.h"
#include "services/documents/file_item_service.h"
#include "services/eob_documents.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/process_slots.h"
#include "services/ocr_documents.h"
#include "support/hostile_documents.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <ostream>

// Prints QString values in GoogleTest failure messages as quoted text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Build-time asset folder handed to every TesseractBundler below.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

// Real Tesseract; counts the recognition runs ("--version" checks are not counted).
class CountingRunner : public ProcessRunner {
public:
    // Recognition runs started through this runner. Tests compare it before and after a step to
    // tell whether text came from a cache or a text layer instead of a new run.
    std::atomic<int> runs {0};

    // Counts before delegating, so a run that fails still counts. Only the exact argument list
    // --version is left out.
    QCoro::Task<ProcessResult> run(
        QString program, QStringList arguments, QMap<QString, QString> env, std::chrono::milliseconds timeout) override
    {
        if (arguments != QStringList {QStringLiteral("--version")})
            ++runs;
        // Creates the real runner's task, then awaits it and passes its result through unchanged.
        auto real = m_real.run(program, arguments, env, timeout);
        co_return co_await real;
    }

private:
    QProcessRunner m_real;
};

// Records what the pipeline shows, in order, and answers the confirm dialog.
class FakeView : public UploadPipelineView {
public:
    // Answer to isShown; setting it to false makes the pipeline stop before doing anything.
    bool shown = true;
    QString search;
    // Ordered log of pick, open, close, update, confirm, notice, clearDisplayed and batch page
    // events; dialogEvents filters it.
    QStringList events;
    QList<UploadNotice> notices;
    QStringList picked;
    int rebuilds = 0;
    int filters = 0;
    QString confirmText;
    std::optional<ParsedFields> confirmFields;
    // Answer to the confirm dialog. The default returns nothing, which the pipeline treats as
    // backing out.
    std::function<std::optional<ParsedFields>(const ParsedFields &)> answer
        = [](const ParsedFields &) { return std::optional<ParsedFields>(); };
    std::function<void()> onRebuild;
    // Asked per handle whether the progress dialog was cancelled; a test swaps it in to cancel a
    // long PDF between pages.
    std::function<bool(int)> dialogCancelled = [](int) { return false; };
    // Called on each page report of a batch, so a test can cancel partway through a file.
    std::function<void(int, int)> onBatchPage;

    bool isShown() const override { return shown; }
    QString searchText() const override { return search; }
    QCoro::Task<QStringList> pickFiles(QStringList extensions) override
    {
        events << QStringLiteral("pick:") + extensions.join(QLatin1Char(','));
        co_return picked;
    }
    // Handles count from 1 and are remembered with their text, so close and update events can name
    // the dialog.
    int showProgressDialog(const QString &text) override
    {
        events << QStringLiteral("open:") + text;
        m_open[++m_next] = text;
        return m_next;
    }
    void closeProgressDialog(int handle) override
    {
        auto it = m_open.find(handle);
        // Logs an unknown handle as <unknown> instead of failing, so a stray or repeated close
        // shows up in the event list.
        events << QStringLiteral("close:") + (it == m_open.end() ? QStringLiteral("<unknown>") : it->second);
        if (it != m_open.end())
            m_open.erase(it);
    }
    QCoro::Task<std::optional<ParsedFields>> showConfirmDialog(QString ocrText, ParsedFields initialFields) override
    {
        events << QStringLiteral("confirm");
        confirmText = ocrText;
        confirmFields = initialFields;
        co_return answer(initialFields);
    }
    // The kind choice: records the recognised kind and answers `chosenKind` (none keeps it).
    std::optional<DocumentKind> recognisedKind;
    std::optional<DocumentKind> chosenKind;
    // Wraps the field dialog. Backing out returns nothing; otherwise the confirmed fields are
    // returned with chosenKind if it is set, or else the recognised kind.
    QCoro::Task<std::optional<ConfirmAnswer>> confirmDocument(
        QString ocrText, ParsedFields initialFields, DocumentKind kind) override
    {
        recognisedKind = kind;
        auto dialog = showConfirmDialog(std::move(ocrText), std::move(initialFields));
        const std::optional<ParsedFields> fields = co_await dialog;
        if (!fields)
            co_return std::nullopt;
        co_return ConfirmAnswer {*fields, chosenKind.value_or(kind)};
    }
    void showNotice(const UploadNotice &notice) override
    {
        events << QStringLiteral("notice:") + notice.text;
        notices << notice;
    }
    void applyDateFilter() override { ++filters; }
    void clearDisplayedItems() override { events << QStringLiteral("clearDisplayed"); }
    void rebuild() override
    {
        ++rebuilds;
        if (onRebuild)
            onRebuild();
    }
    void updateProgressDialog(int handle, const QString &text) override
    {
        events << QStringLiteral("update:") + m_open[handle] + QStringLiteral(" -> ") + text;
    }
    bool isProgressDialogCancelled(int handle) const override { return dialogCancelled(handle); }
    void showBatchPageProgress(const UploadBatch &, int page, int pageCount) override
    {
        events << QStringLiteral("batch page:%1/%2").arg(page).arg(pageCount);
        if (onBatchPage)
            onBatchPage(page, pageCount);
    }
    // True while any progress dialog has no matching close; tests expect false at the end of every
    // flow.
    bool dialogsOpen() const { return !m_open.empty(); }

private:
    // Open progress dialogs by handle, with the text they were opened with.
    std::map<int, QString> m_open;
    int m_next = 0;
};

// A local-time midnight, the form detected dates take in parsed fields.
QDateTime localMidnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

class UploadPipelineTest : public ::testing::Test {
protected:
    // Clears the recognition cache so texts from one test cannot answer the next test's runs,
    // points the vault at the temporary folder, then builds the pipeline.
    void SetUp() override
    {
        OcrService::clearCache();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(vaultRoot()));
        vaultPrefs->setValue(PrefsService::kRootDirOverride, vaultRoot());
        makePipeline();
    }

    // Builds a new pipeline on the shared store, view and runner. A tesseractPath names a custom
    // binary (tests pass one that does not exist to make recognition fail), and alwaysUseOcr sends
    // PDFs through recognition even when they have a text layer.
    void makePipeline(const QString &tesseractPath = {}, bool alwaysUseOcr = false)
    {
        auto ocrPrefs = std::make_shared<MemoryKeyValueStore>();
        if (!tesseractPath.isEmpty())
            ocrPrefs->setValue(PrefsService::kTesseractPath, tesseractPath);
        if (alwaysUseOcr)
            PrefsService(ocrPrefs).setAlwaysUseOcr(true);
        // The OCR preferences are a new store on each call, separate from the vault's, so earlier
        // settings never carry over.
        auto ocr = std::make_shared<OcrService>(PrefsService(ocrPrefs), TesseractBundler(kAssets, runner), runner);
        pipeline = UploadPipeline::create(fileItems, notifications, LocalVaultService(PrefsService(vaultPrefs)), ocr);
        pipeline->setView(&view);
    }

    QString vaultRoot() const { return dir.path() + QStringLiteral("/vault"); }
    QString picked(const QString &name) const { return dir.path() + QStringLiteral("/picked/") + name; }
    // The vault folder that a document with this service date is copied into.
    QString dateFolder(const QDate &date) const
    {
        return vaultRoot() + QStringLiteral("/_BillingDocs/") + LocalVaultService::dateFolderName(date);
    }

    QString writePng(const QString &name, const QStringList &lines)
    {
        const QString path = picked(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(ocr_documents::writeTextPng(path, lines));
        return path;
    }
    QString writePdf(const QString &name, const QStringList &lines)
    {
        const QString path = picked(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(ocr_documents::writeTextPdf(path, {lines}, 18));
        return path;
    }
    // Writes any bytes. The default content is plain text, so a .docx or .txt made this way is of
    // a type not recognised, and a .pdf or .png is unreadable.
    QString writeFile(const QString &name, const QByteArray &bytes = QByteArrayLiteral("not a scan\n"))
    {
        const QString path = picked(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    std::vector<BillsLocalData> bills()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectBills(c); }));
    }
    std::vector<EobsLocalData> eobs()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectEobs(c); }));
    }
    QString writeEob(const QString &name, const QStringList &lines)
    {
        const QString path = picked(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(eob_documents::writeWidePng(path, lines));
        return path;
    }
    std::vector<VisitsLocalData> visits()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectVisits(c); }));
    }
    // Keeps only opens, closes, confirms and notices, and drops pick, update and batch-page
    // events, so the expected sequences stay short.
    QStringList dialogEvents() const
    {
        QStringList out;
        for (const QString &e : view.events) {
            if (e.startsWith(QLatin1String("open:")) || e.startsWith(QLatin1String("close:"))
                || e == QLatin1String("confirm") || e.startsWith(QLatin1String("notice:")))
                out << e;
        }
        return out;
    }

    // Members are built in declaration order: fileItems needs t's database, so t must come first.
    QTemporaryDir dir;
    TestDatabase t;
    FileItemService fileItems {t.db()};
    std::shared_ptr<MemoryKeyValueStore> vaultPrefs = std::make_shared<MemoryKeyValueStore>();
    NotificationService notifications {PrefsService(std::make_shared<MemoryKeyValueStore>())};
    // Shared with each OCR service that makePipeline builds, so its count carries over when a test
    // rebuilds the pipeline.
    std::shared_ptr<CountingRunner> runner = std::make_shared<CountingRunner>();
    FakeView view;
    std::shared_ptr<UploadPipeline> pipeline;
};

// ---- single file -------------------------------------------------------------------------------

TEST_F(UploadPipelineTest, ConfirmedPdfIsSavedUnderTheAcceptedDateAfterOneTesseractRun)
{
    // alwaysUseOcr sends the PDF through Tesseract, so the single expected run shows that the
    // vault copy reused the picked file's text.
    makePipeline({}, true); // recognised, not read from its text layer
    const QString pdf = writePdf(QStringLiteral("Clinic Bill.pdf"),
        {QStringLiteral("PROVIDER: Riverside Clinic"), QStringLiteral("DATE: 04/02/2024"),
            QStringLiteral("Total Due: $245.00")});
    // The answer changes the provider, date and description, so the stored row can be told apart
    // from what was read.
    ParsedFields answer(ParsedFields::Fields {
        .provider = QStringLiteral("Confirmed Clinic"),
        .codeType = std::nullopt,
        .codes = std::nullopt,
        .amountCents = 24500,
        .detectedDate = localMidnight(2024, 5, 10),
        .description = QStringLiteral("Knee surgery"),
        .visitName = std::nullopt,
        .amountDueCents = std::nullopt,
        .notRead = std::nullopt,
        .userFields = std::nullopt,
        .serviceDateRead = std::nullopt,
    });
    view.answer = [&](const ParsedFields &) { return std::optional<ParsedFields>(answer); };

    DebugLog::Capture cap;
    // A batch of one file takes the single-file flow, with its dialogs and confirmation.
    const int stored = TestDatabase::await(pipeline->_processBatch({pdf}));
    EXPECT_EQ(stored, 1);

    EXPECT_EQ(dialogEvents(),
        (QStringList {
            QStringLiteral("open:Processing file..."),
            QStringLiteral("close:Processing file..."),
            QStringLiteral("open:Running OCR..."),
            QStringLiteral("close:Running OCR..."),
            QStringLiteral("confirm"),
            QStringLiteral("notice:Bill saved successfully"),
        }));
    ASSERT_EQ(view.notices.size(), 1);
    EXPECT_EQ(view.notices[0], UploadNotice::info(QStringLiteral("Bill saved successfully")));
    EXPECT_EQ(runner->runs.load(), 1) << "the vault copy's recognition reuses the picked file's text";

    // The dialog saw the vault copy's text and what was found in it.
    EXPECT_TRUE(view.confirmText.contains(QStringLiteral("Riverside Clinic"))) << view.confirmText.toStdString();
    ASSERT_TRUE(view.confirmFields && view.confirmFields->detectedDate());
    // The dialog was offered the date read from the scan, 2024-04-02, not the answer's 2024-05-10.
    EXPECT_EQ(*view.confirmFields->detectedDate(), localMidnight(2024, 4, 2));
    EXPECT_TRUE(cap.contains(QStringLiteral("✅ OCR completed. Detected date: 2024-04-02 00:00:00.000")));

    // The copy is filed under the first pass's date; the bill moves to the accepted date.
    const QString copy = dateFolder(QDate(2024, 4, 2)) + QStringLiteral("/Clinic Bill.pdf");
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(cap.contains(QStringLiteral("✅ File copied successfully: ") + copy));
    EXPECT_TRUE(cap.contains(QStringLiteral("📄 Running OCR on file: ") + copy));
    EXPECT_TRUE(cap.contains(QStringLiteral("📄 File exists: true")));
    EXPECT_TRUE(cap.contains(
        QStringLiteral("📄 File size: ") + QString::number(QFileInfo(copy).size()) + QStringLiteral(" bytes")));
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].visitDateFull, QStringLiteral("2024-05-10"));
    EXPECT_EQ(rows[0].sourcePath, copy);
    EXPECT_EQ(rows[0].provider, QStringLiteral("Confirmed Clinic"));
    EXPECT_EQ(rows[0].amountCents, 24500);
    EXPECT_EQ(rows[0].rawText, view.confirmText);
    EXPECT_EQ(rows[0].parsedFieldsJson, answer.toJsonText());
    EXPECT_FALSE(rows[0].batchId);

    // Reloaded, one notification pushed.
    ASSERT_EQ(pipeline->allItems().size(), 1);
    EXPECT_EQ(pipeline->allItems()[0].parsed(), answer);
    // The date filter is applied again during the flow, at least twice.
    EXPECT_GE(view.filters, 2);
    ASSERT_EQ(notifications.notifications().size(), 1);
    EXPECT_EQ(notifications.notifications()[0].message(), QStringLiteral("File processed successfully"));
    EXPECT_FALSE(view.dialogsOpen());
}

TEST_F(UploadPipelineTest, BackingOutAddsNothingAndASecondTryFilesTheSameName)
{
    // A PNG with no text layer, so it must go through Tesseract.
    const QString png = writePng(QStringLiteral("scan.png"),
        {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/15/2024"),
            QStringLiteral("Amount Due $185.00")});
    // view.answer backs out by default: Cancel, or the dialog closed.
    const int stored = TestDatabase::await(pipeline->_processBatch({png}));
    EXPECT_EQ(stored, 0);

    EXPECT_EQ(dialogEvents(),
        (QStringList {
            QStringLiteral("open:Processing file..."),
            QStringLiteral("close:Processing file..."),
            QStringLiteral("open:Running OCR..."),
            QStringLiteral("close:Running OCR..."),
            QStringLiteral("confirm"),
            QStringLiteral("notice:Not added"),
        }));
    ASSERT_TRUE(view.confirmFields);
    EXPECT_EQ(view.confirmFields->provider(), QStringLiteral("Harbor View Clinic"));
    // Nothing of the upload is left: no row, no visit, no copy, no notification, nothing listed.
    EXPECT_TRUE(bills().empty());
    EXPECT_TRUE(eobs().empty());
    EXPECT_TRUE(visits().empty());
    // The date folder has no file left: backing out removes the vault copy made before the dialog.
    EXPECT_TRUE(QDir(dateFolder(QDate(2024, 3, 15))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(notifications.notifications().isEmpty());
    EXPECT_TRUE(pipeline->allItems().isEmpty());
    EXPECT_FALSE(view.dialogsOpen());

    // The second try is filed under the file's own name, not as a copy of a copy.
    view.answer = [](const ParsedFields &fields) { return std::optional<ParsedFields>(fields); };
    // Accepted this time. Because the first copy was removed, the new one takes the plain name
    // scan.png and no second file appears.
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({png})), 1);
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sourcePath, dateFolder(QDate(2024, 3, 15)) + QStringLiteral("/scan.png"));
    EXPECT_EQ(QDir(dateFolder(QDate(2024, 3, 15))).entryList(QDir::Files), QStringList {QStringLiteral("scan.png")});
}

TEST_F(UploadPipelineTest, BackingOutLeavesTheOtherDocumentsOfItsDateAsTheyWere)
{
    const QString first = writePng(QStringLiteral("first.png"),
        {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/15/2024"),
            QStringLiteral("Amount Due $185.00"), QStringLiteral("Office visit")});
    // Accepts with the description "Office visit", which becomes the visit label for the date.
    view.answer = [](const ParsedFields &fields) {
        ParsedFields::Changes described;
        described.description = QStringLiteral("Office visit");
        return std::optional<ParsedFields>(fields.copyWith(described));
    };
    ASSERT_EQ(TestDatabase::await(pipeline->_processBatch({first})), 1);
    const auto before = bills();
    ASSERT_EQ(before.size(), 1u);

    // A second bill of the same date, and an EOB, both cancelled.
    const QString second = writePng(QStringLiteral("second.png"),
        {QStringLiteral("PROVIDER: Lakeside Lab"), QStringLiteral("DATE: 03/15/2024"),
            QStringLiteral("Amount Due $40.00")});
    // A summary EOB rendered wide, so its rows fit on one line for recognition.
    const QString eob = writeEob(QStringLiteral("eob.png"), eob_documents::summaryEob().lines);
    view.answer = [](const ParsedFields &) { return std::optional<ParsedFields>(); };
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({second})), 0);
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({eob})), 0);
    // The EOB was offered as an EOB before the user backed out.
    EXPECT_EQ(view.recognisedKind, DocumentKind::Eob) << "stored as an EOB until the dialog answered";

    EXPECT_EQ(bills(), before);
    EXPECT_TRUE(eobs().empty());
    const auto dates = visits();
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0].dateFull, QStringLiteral("2024-03-15"));
    EXPECT_EQ(dates[0].visitLabel, QStringLiteral("Office visit")) << "labelled after the bill that stays";
    EXPECT_EQ(QDir(dateFolder(QDate(2024, 3, 15))).entryList(QDir::Files), QStringList {QStringLiteral("first.png")});
    ASSERT_EQ(pipeline->allItems().size(), 1);
    // One kNotAdded notice each for the cancelled bill and the cancelled EOB.
    EXPECT_EQ(std::count(view.notices.cbegin(), view.notices.cend(), UploadNotice::info(UploadPipeline::kNotAdded)), 2);
}

// A .docx is copied and stored as type other, with no text or fields. No recognition runs and no
// notification is pushed.
TEST_F(UploadPipelineTest, OtherFilesAreStoredWithoutText)
{
    const QString docx = writeFile(QStringLiteral("letter.docx"));
    DebugLog::Capture cap;
    TestDatabase::await(pipeline->_handleFileDrop({docx}));

    EXPECT_EQ(dialogEvents(),
        (QStringList {
            QStringLiteral("open:Processing file..."),
            QStringLiteral("close:Processing file..."),
            QStringLiteral("notice:File uploaded. OCR not supported for this file type."),
        }));
    EXPECT_EQ(runner->runs.load(), 0);
    EXPECT_TRUE(cap.linesStartingWith(QStringLiteral("✅ OCR completed")).isEmpty());
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u);
    // With no text to read a date from, the row is filed under today's visit key.
    EXPECT_EQ(rows[0].visitDateFull, FileItemService::visitKey(QDate::currentDate()));
    EXPECT_FALSE(rows[0].rawText);
    EXPECT_FALSE(rows[0].parsedFieldsJson);
    ASSERT_EQ(pipeline->allItems().size(), 1);
    EXPECT_EQ(pipeline->allItems()[0].type(), QStringLiteral("other"));
    EXPECT_TRUE(notifications.notifications().isEmpty());
    // The drop flag is cleared once the drop ends.
    EXPECT_FALSE(pipeline->isProcessingDrop());
}

TEST_F(UploadPipelineTest, FailuresOfTheSingleFileFlowAreNoticesAndLeaveTheStoreAsItWas)
{
    // A picked file that vanished before processing.
    const QString missing = picked(QStringLiteral("gone.pdf"));
    // _processFile returns nothing on failure, and the error notice carries the exception text
    // with the path.
    EXPECT_EQ(TestDatabase::await(pipeline->_processFile(missing)), std::nullopt);
    EXPECT_EQ(dialogEvents(),
        (QStringList {
            QStringLiteral("open:Processing file..."),
            QStringLiteral("close:Processing file..."),
            QStringLiteral("notice:Error processing file: Exception: Source file does not exist: ") + missing,
        }));
    EXPECT_EQ(view.notices.last(),
        UploadNotice::error(
            QStringLiteral("Error processing file: Exception: Source file does not exist: ") + missing));

    // The store refuses the bill: no visit and no bill remain, and the vault copy is removed.
    TestDatabase::await(t.db().run([](SqlConnection &c) {
        // Aborts every insert into bills_local, so the store fails only after the file has been
        // copied into the vault.
        c.exec(QStringLiteral("CREATE TRIGGER refuse_bills BEFORE INSERT ON bills_local "
                              "BEGIN SELECT RAISE(ABORT, 'bills refused'); END"));
        return 0;
    }));
    view.events.clear();
    const QString notes = writeFile(QStringLiteral("notes.txt"));
    EXPECT_EQ(TestDatabase::await(pipeline->_processFile(notes)), std::nullopt);
    EXPECT_TRUE(bills().empty());
    EXPECT_TRUE(visits().empty());
    EXPECT_FALSE(QFileInfo::exists(dateFolder(QDate::currentDate()) + QStringLiteral("/notes.txt")));
    // Open, close and the error notice. There is no confirm step, because a .txt is not
    // recognised.
    ASSERT_EQ(view.events.size(), 3) << view.events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(view.events[1], QStringLiteral("close:Processing file..."));
    EXPECT_TRUE(view.events[2].startsWith(QStringLiteral("notice:Error processing file: Exception: ")));
    EXPECT_TRUE(view.events[2].contains(QStringLiteral("bills refused"))) << view.events[2].toStdString();
    EXPECT_FALSE(view.dialogsOpen());
}

TEST_F(UploadPipelineTest, DocumentWhoseOcrFailsIsStoredWithoutFields)
{
    // Points recognition at a binary that does not exist, so every run throws the not-found error.
    makePipeline(dir.path() + QStringLiteral("/no-such/tesseract"));
    const QString png = writePng(QStringLiteral("receipt.png"), {QStringLiteral("DATE: 03/15/2024")});
    DebugLog::Capture cap;
    // Still stored: a failed read becomes a warning, and the file is kept without fields.
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({png})), 1);

    const QString notFound = QStringLiteral("Exception: Tesseract not found. Please install Tesseract OCR and add it "
                                            "to PATH, or set a custom path in Settings.");
    EXPECT_TRUE(
        cap.contains(QStringLiteral("⚠️ OCR failed during initial processing, using current date: ") + notFound));
    EXPECT_TRUE(cap.contains(QStringLiteral("❌ OCR error: ") + notFound));
    ASSERT_EQ(view.notices.size(), 1);
    EXPECT_EQ(view.notices[0],
        UploadNotice::warning(QStringLiteral("OCR failed: ") + notFound
                + QStringLiteral("\n\nMake sure Tesseract is installed and in PATH, or set a "
                                 "custom path in Settings."),
            5000));
    // The colour is checked on its own as well as through the whole notice.
    EXPECT_EQ(view.notices[0].color, 0xFFFF9800u);
    EXPECT_FALSE(view.events.contains(QStringLiteral("confirm")));
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u);
    // No date was read, so the row falls back to today, as the log line says.
    EXPECT_EQ(rows[0].visitDateFull, FileItemService::visitKey(QDate::currentDate()));
    EXPECT_FALSE(rows[0].rawText);
    EXPECT_FALSE(rows[0].parsedFieldsJson);
    EXPECT_TRUE(notifications.notifications().isEmpty());
    EXPECT_FALSE(view.dialogsOpen());
}

TEST_F(UploadPipelineTest, NothingHappensOnceTheScreenIsGone)
{
    // Reports the screen as gone; the flow must return before it opens a dialog or stores
    // anything.
    view.shown = false;
    const QString notes = writeFile(QStringLiteral("notes.txt"));
    EXPECT_EQ(TestDatabase::await(pipeline->_processFile(notes)), std::nullopt);
    EXPECT_TRUE(view.events.isEmpty());
    EXPECT_TRUE(bills().empty());
}

// ---- batches -----------------------------------------------------------------------------------

TEST_F(UploadPipelineTest, ThreeFilesBecomeABulkUploadWhoseMembersAreHidden)
{
    // The only file of the batch that Tesseract can read.
    const QString png
        = writePng(QStringLiteral("lab.png"), {QStringLiteral("DATE: 02/20/2024"), QStringLiteral("Lab work $42.00")});
    const QString a = writeFile(QStringLiteral("a.docx"));
    const QString b = writeFile(QStringLiteral("b.txt"));
    QList<double> progressSeen;
    // Records the batch's progress at each rebuild, to check the steps reported between files.
    view.onRebuild = [&] {
        if (!pipeline->uploadBatches().isEmpty())
            progressSeen << pipeline->uploadBatches().last()->progress();
    };
    // Four picks, one of them a path that does not exist, so the batch holds three files.
    view.picked = {png, a, picked(QStringLiteral("vanished.pdf")), b};

    DebugLog::Capture cap;
    TestDatabase::await(pipeline->_handleUploadFile());

    // The picker is offered these extensions, in this order.
    EXPECT_EQ(view.events.first(), QStringLiteral("pick:pdf,jpg,jpeg,png,tiff,tif,bmp"));
    EXPECT_EQ(dialogEvents(), QStringList()) << "no dialog in the batch flow";
    // One run: only the PNG is recognised, and its vault copy reuses the text.
    EXPECT_EQ(runner->runs.load(), 1);
    ASSERT_EQ(pipeline->uploadBatches().size(), 1);
    const UploadBatch &batch = *pipeline->uploadBatches()[0];
    EXPECT_EQ(batch.files(), (QStringList {png, a, b})) << "missing picks are left out";
    EXPECT_TRUE(batch.isComplete());
    EXPECT_FALSE(batch.hasError());
    EXPECT_EQ(batch.processedCount(), 3);
    // Progress starts at 0 before any file and passes 1/3 and 2/3 as files finish.
    EXPECT_EQ(progressSeen.first(), 0.0);
    EXPECT_TRUE(progressSeen.contains(1.0 / 3));
    EXPECT_TRUE(progressSeen.contains(2.0 / 3));
    EXPECT_TRUE(cap.contains(QStringLiteral("✅ Created batch item with 3 files")));

    const auto rows = bills();
    // Three members in pick order, then the batch row.
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].batchId, batch.id());
    EXPECT_EQ(rows[0].visitDateFull, QStringLiteral("2024-02-20"));
    EXPECT_TRUE(rows[0].rawText && rows[0].rawText->contains(QStringLiteral("Lab")));
    const BillsLocalData &doc = rows[3];
    EXPECT_EQ(doc.sourcePath, QStringLiteral("batch://") + batch.id());
    // The .docx and .txt members are dated today, so the earliest date is the PNG's 2024-02-20.
    EXPECT_EQ(doc.visitDateFull, QStringLiteral("2024-02-20")) << "the earliest member date";
    EXPECT_FALSE(doc.parsedFieldsJson) << "two members have no fields";
    // Member ids as a JSON array of strings, in member order.
    EXPECT_EQ(
        doc.batchFileIdsJson, QStringLiteral("[\"%1\",\"%2\",\"%3\"]").arg(rows[0].id).arg(rows[1].id).arg(rows[2].id));

    ASSERT_EQ(pipeline->allItems().size(), 1);
    EXPECT_EQ(pipeline->allItems()[0].type(), QStringLiteral("batch"));
    ASSERT_EQ(notifications.notifications().size(), 1);
    EXPECT_EQ(notifications.notifications()[0].message(), QStringLiteral("3 files processed successfully"));

    // The members stay hidden when a search matches them.
    view.search = QStringLiteral("Lab");
    TestDatabase::await(pipeline->_loadItems());
    EXPECT_TRUE(pipeline->allItems().isEmpty());

    // Removes the ended batches from the panel's list.
    pipeline->_clearAllBatches();
    EXPECT_TRUE(pipeline->uploadBatches().isEmpty());
}

TEST_F(UploadPipelineTest, BatchWithOneCopyFailureStoresTheOtherAndFilesNoBatchDocument)
{
    // Today's date folder cannot be created: a file is in its place.
    QDir().mkpath(vaultRoot() + QStringLiteral("/_BillingDocs"));
    // A plain file with the name of today's date folder stops the folder from being made, so the
    // undated text file, which is filed under today, cannot be copied.
    QFile blocker(dateFolder(QDate::currentDate()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString dated = writePng(QStringLiteral("dated.png"), {QStringLiteral("DATE: 01/09/2024")});
    const QString undated = writeFile(QStringLiteral("undated.txt"));

    DebugLog::Capture cap;
    // One stored: the dated PNG goes to its January folder, and the undated file fails.
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({dated, undated})), 1);

    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("Error processing file in batch: Exception: ")).size(), 1);
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].visitDateFull, QStringLiteral("2024-01-09"));
    const UploadBatch &batch = *pipeline->uploadBatches()[0];
    EXPECT_TRUE(batch.isComplete());
    EXPECT_FALSE(batch.hasError());
    // Both files count as processed and the batch has no error: a member's failure is logged, not
    // raised.
    EXPECT_EQ(batch.processedCount(), 2);
    ASSERT_EQ(notifications.notifications().size(), 1);
    EXPECT_EQ(notifications.notifications()[0].message(), QStringLiteral("File processed successfully"));
    // No batch document was filed for the lone member, so the list shows it on its own.
    ASSERT_EQ(pipeline->allItems().size(), 1);
    // Listed under the file's own name, since a lone member gets no batch document.
    EXPECT_EQ(pipeline->allItems()[0].name(), QStringLiteral("dated.png"));
}

// One cancel scenario: the file the cancel lands in, the number of members then stored, whether
// the batch document is still filed, and the batch's final message.
struct CancelCase {
    const char *name;
    // The cancel fires when processedCount is this value minus one, that is, as this file starts.
    int cancelDuringFile; // 1-based
    int expectedStored;
    bool batchDocumentFiled;
    const char *expectedError;
};

class UploadPipelineCancelTest : public UploadPipelineTest, public ::testing::WithParamInterface<CancelCase> { };

TEST_P(UploadPipelineCancelTest, CancelStopsBeforeTheNextFile)
{
    const CancelCase c = GetParam();
    const QStringList files = {writeFile(QStringLiteral("one.txt")), writeFile(QStringLiteral("two.txt")),
        writeFile(QStringLiteral("three.txt"))};
    int cancelledAtProcessed = -1;
    bool scheduled = false;
    // Rebuilds follow progress. When processedCount reaches cancelDuringFile − 1, the cancel is
    // queued once.
    view.onRebuild = [&] {
        const auto &batches = pipeline->uploadBatches();
        if (scheduled || batches.isEmpty() || batches[0]->processedCount() != c.cancelDuringFile - 1)
            return;
        // The flow is about to start this file; cancel while it is underway.
        scheduled = true;
        // A zero-delay timer runs the cancel from the event loop while that file is being
        // processed, not inside the rebuild callback.
        QTimer::singleShot(0, [&] {
            cancelledAtProcessed = batches[0]->processedCount();
            pipeline->_cancelBatch(*batches[0]);
        });
    };

    const int stored = TestDatabase::await(pipeline->_processBatch(files));
    EXPECT_EQ(cancelledAtProcessed, c.cancelDuringFile - 1) << "cancelled while the file was processed";
    // The file in progress at the cancel is still stored; cancelling during the second of three
    // stores two.
    EXPECT_EQ(stored, c.expectedStored);

    const UploadBatch &batch = *pipeline->uploadBatches()[0];
    EXPECT_TRUE(batch.isComplete());
    EXPECT_TRUE(batch.hasError());
    EXPECT_EQ(batch.errorMessage(), QString::fromUtf8(c.expectedError));
    EXPECT_TRUE(pipeline->cancelledBatchIds().value(batch.id()));

    const auto rows = bills();
    int members = 0;
    int documents = 0;
    for (const auto &row : rows) {
        EXPECT_EQ(row.batchId, batch.id());
        (row.sourcePath.startsWith(QLatin1String("batch://")) ? documents : members)++;
    }
    EXPECT_EQ(members, c.expectedStored);
    // Only a cancel during the last file still files the batch document. That case also pushes a
    // notification, reaches progress 1.0, and ends with "Upload cancelled" rather than "Upload
    // cancelled by user".
    EXPECT_EQ(documents, c.batchDocumentFiled ? 1 : 0);
    EXPECT_EQ(notifications.notifications().size(), c.batchDocumentFiled ? 1 : 0);
    if (c.batchDocumentFiled) {
        EXPECT_EQ(batch.progress(), 1.0);
    }

    // Clearing forgets the cancellation and removes the ended batch.
    pipeline->_clearAllBatches();
    EXPECT_TRUE(pipeline->uploadBatches().isEmpty());
    EXPECT_TRUE(pipeline->cancelledBatchIds().isEmpty());
}

// Each instance is named after its case, so failures report DuringSecondFile or DuringLastFile.
INSTANTIATE_TEST_SUITE_P(Cases, UploadPipelineCancelTest,
    ::testing::Values(CancelCase {"DuringSecondFile", 2, 2, false, "Upload cancelled by user"},
        CancelCase {"DuringLastFile", 3, 3, true, "Upload cancelled"}),
    [](const ::testing::TestParamInfo<CancelCase> &info) { return std::string(info.param.name); });

// Clearing the panel just after the cancel drops the batch object, but the loop must still stop:
// two files stored, the third never started.
TEST_F(UploadPipelineTest, CancelledBatchStopsEvenWhenThePanelIsClearedMeanwhile)
{
    const QStringList files = {writeFile(QStringLiteral("one.txt")), writeFile(QStringLiteral("two.txt")),
        writeFile(QStringLiteral("three.txt"))};
    bool done = false;
    view.onRebuild = [&] {
        const auto &batches = pipeline->uploadBatches();
        if (done || batches.isEmpty() || batches[0]->processedCount() != 1)
            return;
        done = true;
        QTimer::singleShot(0, [&] {
            auto batch = pipeline->uploadBatches()[0];
            pipeline->_cancelBatch(*batch);
            pipeline->_clearAllBatches(); // the cancelled batch counts as ended
        });
    };
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch(files)), 2);
    EXPECT_EQ(bills().size(), 2u);
}

TEST_F(UploadPipelineTest, SecondDropWhileADropIsProcessedIsIgnored)
{
    const QStringList first = {writeFile(QStringLiteral("one.txt")), writeFile(QStringLiteral("two.txt"))};
    const QString late = writeFile(QStringLiteral("late.txt"));
    bool dropped = false;
    view.onRebuild = [&] {
        if (dropped || pipeline->uploadBatches().isEmpty())
            return;
        dropped = true;
        EXPECT_TRUE(pipeline->isProcessingDrop());
        // The nested drop is awaited inside the rebuild; it must return without storing late.txt.
        TestDatabase::await(pipeline->_handleFileDrop({late}));
    };
    TestDatabase::await(pipeline->_handleFileDrop(first));

    EXPECT_TRUE(dropped);
    EXPECT_EQ(pipeline->uploadBatches().size(), 1);
    EXPECT_EQ(bills().size(), 3u) << "two members and their batch document";
    for (const auto &row : bills())
        EXPECT_FALSE(row.sourcePath.endsWith(QLatin1String("late.txt")));
    EXPECT_FALSE(pipeline->isProcessingDrop());

    // Once done, drops are taken again; drops of nothing that exists are ignored.
    TestDatabase::await(pipeline->_handleFileDrop({picked(QStringLiteral("nothing.pdf"))}));
    EXPECT_EQ(bills().size(), 3u);
    TestDatabase::await(pipeline->_handleFileDrop({late}));
    EXPECT_EQ(bills().size(), 4u);
}

} // namespace

// ---- broken input and long documents -------------------------------------------------------------

TEST_F(UploadPipelineTest, UnreadableFilesAreStoredButNamedWithTheirCause)
{
    // Each case is a file whose bytes do not match its extension, with the text expected after its
    // path in the warning.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *cause; // after the picked file's path
    } cases[] = {
        {"empty.pdf", QByteArray(), " is empty"},
        {"empty.png", QByteArray(), " is empty"},
        {"picture.pdf", hostile_documents::pngBytes(), " is not a PDF"},
        {"notes.png", QByteArray("just some notes\n"), " is not a picture"},
    };
    int expectedBills = 0;
    for (const auto &c : cases) {
        view.notices.clear();
        const QString file = writeFile(QString::fromUtf8(c.name), c.bytes);
        // Unreadable files still become a stored bill; only recognition fails.
        EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({file})), 1) << c.name;
        ++expectedBills;
        EXPECT_EQ(bills().size(), size_t(expectedBills)) << "stored all the same: " << c.name;
        ASSERT_EQ(view.notices.size(), 1) << c.name;
        EXPECT_EQ(view.notices[0],
            UploadNotice::warning(QStringLiteral("OCR failed: Exception: ") + file + QString::fromUtf8(c.cause), 5000))
            << c.name;
        // readFailures keeps each failure as the path followed by its cause; the last entry is
        // this file's.
        EXPECT_EQ(pipeline->readFailures().last(), file + QString::fromUtf8(c.cause));
    }

    // A damaged PDF is named by the user's path, not by its vault copy.
    view.notices.clear();
    // A PDF cut short. Opening it fails inside the vault copy, yet the notice must name the picked
    // path.
    const QString cut = writeFile(QStringLiteral("cut.pdf"), hostile_documents::truncatedPdf());
    TestDatabase::await(pipeline->_processBatch({cut}));
    ASSERT_EQ(view.notices.size(), 1);
    EXPECT_EQ(view.notices[0].text,
        QStringLiteral("OCR failed: Exception: Cannot open PDF: ") + cut
            + QStringLiteral(": it is not a PDF or it is damaged"));
    EXPECT_FALSE(view.notices[0].text.contains(vaultRoot()));
    // Five so far: the four cases and the damaged PDF.
    EXPECT_EQ(pipeline->readFailures().size(), 5);

    // A folder is not stored and is called a folder.
    view.notices.clear();
    const QString folder = picked(QStringLiteral("Scans.pdf"));
    QDir().mkpath(folder);
    // A folder is never stored: _processFile returns nothing, and the notice is an error rather
    // than a warning.
    EXPECT_EQ(TestDatabase::await(pipeline->_processFile(folder)), std::nullopt);
    EXPECT_EQ(view.notices.last(),
        UploadNotice::error(
            QStringLiteral("Error processing file: Exception: ") + folder + QStringLiteral(" is a folder")));

    // In a batch, the unread files are listed at the end.
    view.notices.clear();
    const QString good = writePng(QStringLiteral("good.png"), {QStringLiteral("DATE: 02/20/2024")});
    const QString empty = writeFile(QStringLiteral("blank.pdf"), QByteArray());
    // The good PNG and the empty PDF are stored; the folder is skipped.
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({good, empty, folder})), 2);
    ASSERT_EQ(view.notices.size(), 1);
    // The batch gathers unread files into one warning with a line per file. It is shown for 6000,
    // longer than the 5000 of a single-file warning.
    EXPECT_EQ(view.notices[0],
        UploadNotice::warning(QStringLiteral("Could not read 2 of 3 files:\n") + empty + QStringLiteral(" is empty\n")
                + folder + QStringLiteral(" is a folder"),
            6000));
}

TEST_F(UploadPipelineTest, LongPdfShowsItsPagesAndCancelStopsBetweenThem)
{
    const QString pdf = picked(QStringLiteral("long.pdf"));
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    // Three one-line pages, so progress reports "page x of 3".
    ASSERT_TRUE(ocr_documents::writeTextPdf(
        pdf, {{QStringLiteral("DATE: 04/02/2024")}, {QStringLiteral("PAGE TWO")}, {QStringLiteral("PAGE THREE")}}, 20));

    // The progress dialog counts the pages.
    view.answer = [](const ParsedFields &found) { return std::optional<ParsedFields>(found); };
    // A one-page-at-a-time PDF is accepted as read and gives one update per page.
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({pdf})), 1);
    QStringList updates = view.events.filter(QStringLiteral("update:"));
    EXPECT_EQ(updates,
        (QStringList {
            QStringLiteral("update:Processing file... -> Processing file... page 1 of 3"),
            QStringLiteral("update:Processing file... -> Processing file... page 2 of 3"),
            QStringLiteral("update:Processing file... -> Processing file... page 3 of 3"),
        }));

    // Cancel in the dialog: the next page is not started and nothing is stored.
    OcrService::clearCache();
    view.events.clear();
    view.notices.clear();
    const int runsBefore = runner->runs;
    // Reports the dialog as cancelled once any page update has been shown, so recognition stops
    // after page 1.
    view.dialogCancelled = [&](int) { return !view.events.filter(QStringLiteral("update:")).isEmpty(); };
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({pdf})), 0);
    // Exactly one new run, for page 1.
    EXPECT_EQ(runner->runs, runsBefore + 1);
    // Still only the bill from the first pass.
    EXPECT_EQ(bills().size(), 1u);
    EXPECT_EQ(view.notices, (QList<UploadNotice> {UploadNotice::info(UploadPipeline::kNotAdded)}));
    EXPECT_FALSE(view.dialogsOpen());

    // Cancel in a batch stops inside the long file; the batch ends as cancelled.
    OcrService::clearCache();
    view.dialogCancelled = [](int) { return false; };
    view.events.clear();
    const QString png = writePng(QStringLiteral("next.png"), {QStringLiteral("NEXT")});
    // Cancels the batch as page 2 of the long PDF is reported, so page 3 and next.png never run.
    view.onBatchPage = [&](int page, int) {
        if (page == 2)
            pipeline->_cancelBatch(*pipeline->uploadBatches().last());
    };
    // Nothing stored: the cancel inside the first file stops both it and the file after it.
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({pdf, png})), 0);
    EXPECT_EQ(view.events.filter(QStringLiteral("batch page:")),
        (QStringList {QStringLiteral("batch page:1/3"), QStringLiteral("batch page:2/3")}));
    const UploadBatch &batch = *pipeline->uploadBatches().last();
    EXPECT_EQ(batch.errorMessage(), QStringLiteral("Upload cancelled by user"));
    EXPECT_EQ(bills().size(), 1u) << "neither file of the cancelled batch was stored";
}

// ---- bills and EOBs ------------------------------------------------------------------------------

namespace {

// Confirm answer that accepts what was read, unchanged.
const auto acceptAsFound = [](const ParsedFields &found) { return std::optional<ParsedFields>(found); };

} // namespace

TEST_F(UploadPipelineTest, AnEobIsRecognisedOfferedAsEobAndStoredAsOne)
{
    // The summary layout, rendered wide.
    const QString png = writeEob(QStringLiteral("eob.png"), eob_documents::summaryEob().lines);
    view.answer = acceptAsFound;
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({png})), 1);

    EXPECT_EQ(view.recognisedKind, DocumentKind::Eob);
    ASSERT_TRUE(view.confirmFields);
    EXPECT_EQ(view.confirmFields->amountCents(), 89600) << "the amount billed, not the largest figure";
    EXPECT_EQ(view.confirmFields->provider(), QStringLiteral("Riverside Medical Center"));
    EXPECT_EQ(view.notices.last(), UploadNotice::info(QStringLiteral("EOB saved successfully")));
    EXPECT_TRUE(bills().empty());
    const auto rows = eobs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].visitDateFull, QStringLiteral("2024-03-07"));
    // Filed under the EOB's service date, as a bill would be.
    EXPECT_EQ(rows[0].sourcePath, dateFolder(QDate(2024, 3, 7)) + QStringLiteral("/eob.png"));
    EXPECT_EQ(rows[0].rawText, view.confirmText);
    ASSERT_EQ(pipeline->allItems().size(), 1);
    EXPECT_TRUE(pipeline->allItems()[0].isEob());
}

TEST_F(UploadPipelineTest, TheKindChosenInTheDialogIsTheKindStored)
{
    const QString eob = writeEob(QStringLiteral("eob.png"), eob_documents::summaryEob().lines);
    view.answer = acceptAsFound;
    // Overrides the recognised EOB so that it is stored as a bill.
    view.chosenKind = DocumentKind::Bill;
    TestDatabase::await(pipeline->_processBatch({eob}));
    EXPECT_EQ(view.recognisedKind, DocumentKind::Eob);
    EXPECT_TRUE(eobs().empty());
    ASSERT_EQ(bills().size(), 1u);
    EXPECT_EQ(view.notices.last().text, QStringLiteral("Bill saved successfully"));

    const QString bill = writePng(QStringLiteral("bill.png"),
        {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/15/2024"),
            QStringLiteral("Amount Due $185.00")});
    // And the reverse: a recognised bill stored as an EOB under its read date.
    view.chosenKind = DocumentKind::Eob;
    TestDatabase::await(pipeline->_processBatch({bill}));
    EXPECT_EQ(view.recognisedKind, DocumentKind::Bill);
    EXPECT_EQ(bills().size(), 1u) << "the bill became an EOB";
    ASSERT_EQ(eobs().size(), 1u);
    EXPECT_EQ(eobs()[0].visitDateFull, QStringLiteral("2024-03-15"));

    // A kind fixed for the upload (the command line's --as) is what the dialog offers.
    view.chosenKind.reset();
    // A kind fixed on the pipeline replaces recognition, so the denial EOB is offered as a bill.
    pipeline->setDocumentKind(DocumentKind::Bill);
    TestDatabase::await(
        pipeline->_processBatch({writeEob(QStringLiteral("eob2.png"), eob_documents::denialEob().lines)}));
    EXPECT_EQ(view.recognisedKind, DocumentKind::Bill);
    EXPECT_EQ(bills().size(), 2u);
}

TEST_F(UploadPipelineTest, InABatchEachFileIsRecognisedOnItsOwn)
{
    const QString bill = writePng(QStringLiteral("bill.png"),
        {QStringLiteral("PROVIDER: Lakeside Family Practice"), QStringLiteral("DATE: 04/02/2024"),
            QStringLiteral("Amount Due $325.00")});
    const QString eob = writeEob(QStringLiteral("eob.png"), eob_documents::lineItemEob().lines);
    // The default answer backs out, but the batch flow shows no confirm dialog, so both files are
    // stored.
    TestDatabase::await(pipeline->_processBatch({bill, eob}));

    const auto billRows = bills();
    ASSERT_EQ(billRows.size(), 2u) << "the bill and the batch document";
    EXPECT_EQ(billRows[0].provider, QStringLiteral("Lakeside Family Practice"));
    const auto eobRows = eobs();
    ASSERT_EQ(eobRows.size(), 1u);
    EXPECT_EQ(eobRows[0].visitDateFull, QStringLiteral("2024-04-02"));
    const std::optional<FileItem> batchDoc
        = TestDatabase::await(fileItems.getItemById(QString::number(billRows[1].id)));
    ASSERT_TRUE(batchDoc && batchDoc->isBatch());
    ASSERT_EQ(batchDoc->batchFileIds()->size(), 2);
    // The second member id is the EOB's: members keep their batch order across bills and EOBs.
    const std::optional<FileItem> member = TestDatabase::await(fileItems.getItemById(batchDoc->batchFileIds()->at(1)));
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->isEob());
    EXPECT_EQ(member->batchId(), batchDoc->batchId());
    // The EOB is a member like the bill: only the batch document is listed.
    ASSERT_EQ(pipeline->allItems().size(), 1);
    EXPECT_TRUE(pipeline->allItems()[0].isBatch());
}

// ---- text layer and parallel batches -------------------------------------------------------------

namespace {

// Real Tesseract that can be stopped; keeps count of the runs at the same time and of how each ended.
class ConcurrencyRunner : public ProcessRunner {
public:
    // Counted runs in progress now; mostAtOnce is its peak.
    int running = 0;
    int mostAtOnce = 0;
    // Counted runs that ended, split by whether the run reports it was stopped.
    int finished = 0;
    int stopped = 0;

    // Plain runs pass through uncounted; only stoppable runs are counted here.
    QCoro::Task<ProcessResult> run(
        QString program, QStringList arguments, QMap<QString, QString> env, std::chrono::milliseconds timeout) override
    {
        co_return co_await m_real.run(program, arguments, env, timeout);
    }
    QCoro::Task<ProcessResult> runStoppable(QString program, QStringList arguments, QMap<QString, QString> env,
        std::chrono::milliseconds timeout, std::shared_ptr<StopSignal> stop) override
    {
        // --version probes are left out of every count.
        const bool counted = arguments != QStringList {QStringLiteral("--version")};
        if (counted)
            mostAtOnce = std::max(mostAtOnce, ++running);
        auto real = m_real.runStoppable(program, arguments, env, timeout, stop);
        const ProcessResult result = co_await real;
        if (counted) {
            --running;
            // Each counted run ends as exactly one of stopped or finished.
            ++(result.stopped ? stopped : finished);
        }
        co_return result;
    }

private:
    QProcessRunner m_real;
};

// Running Tesseract processes whose parent is this test (killed ones not yet collected do not count).
int tesseractChildren()
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // The command name in /proc stat sits in parentheses and can hold spaces, so fields are
        // split after the last ')': rest[0] is the state and rest[1] the parent pid.
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        // Z is the state of a process that has exited but not been collected.
        if (line.contains(QLatin1String("(tesseract)")) && rest.size() > 1 && rest[1] == self
            && rest[0] != QLatin1String("Z"))
            ++count;
    }
    return count;
}

} // namespace

TEST_F(UploadPipelineTest, BornDigitalPdfIsReadFromItsTextWithoutTesseract)
{
    const QString pdf = picked(QStringLiteral("statement.pdf"));
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    // A PDF with a text layer at size 14. Without alwaysUseOcr it is read from that layer, so
    // Tesseract never runs.
    ASSERT_TRUE(ocr_documents::writeTextPdf(pdf, {ocr_documents::billLines()}, 14));
    view.answer = acceptAsFound;

    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch({pdf})), 1);
    EXPECT_EQ(runner->runs.load(), 0);
    EXPECT_TRUE(view.confirmText.startsWith(QStringLiteral("RIVERSIDE MEDICAL CENTER\n1200 Harbor Avenue")))
        << view.confirmText.toStdString();
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].visitDateFull, QStringLiteral("2024-03-07")) << "the labelled service date, not the statement's";
    EXPECT_EQ(rows[0].rawText, view.confirmText);
}

class ParallelBatchTest : public UploadPipelineTest {
protected:
    // Replaces the pipeline with one whose OCR uses the ConcurrencyRunner, so tests can see how
    // many recognitions overlap and how each one ends.
    void SetUp() override
    {
        UploadPipelineTest::SetUp();
        // New OCR preferences, but the same store, notifications and vault as the base setup.
        auto ocr = std::make_shared<OcrService>(
            PrefsService(std::make_shared<MemoryKeyValueStore>()), TesseractBundler(kAssets, concurrent), concurrent);
        pipeline = UploadPipeline::create(fileItems, notifications, LocalVaultService(PrefsService(vaultPrefs)), ocr);
        pipeline->setView(&view);
    }
    // One-page scans, each with its own service date in May 2024.
    QStringList scans(int count)
    {
        QStringList files;
        for (int i = 1; i <= count; ++i) {
            const QString path = picked(QStringLiteral("scan%1.pdf").arg(i));
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Day 10 + i, padded to two digits, and amount $(100 + i).00. For example, scan 3
            // reads 05/13/2024 and $103.00, so each stored row can be matched to its file.
            EXPECT_TRUE(ocr_documents::writeMixedPdf(path,
                {{{QStringLiteral("LAKESIDE FAMILY CLINIC"),
                      QStringLiteral("DATE: 05/%1/2024").arg(10 + i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Consultation $%1.00").arg(100 + i)},
                    true}}));
            files << path;
        }
        return files;
    }
    std::shared_ptr<ConcurrencyRunner> concurrent = std::make_shared<ConcurrencyRunner>();
};

TEST_F(ParallelBatchTest, FilesAreRecognisedSideBySideAndStoredInOrder)
{
    const QStringList files = scans(4);
    QList<double> progressSeen;
    view.onRebuild = [&] {
        if (!pipeline->uploadBatches().isEmpty())
            progressSeen << pipeline->uploadBatches().last()->progress();
    };
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch(files)), 4);

    // The process slots cap how many Tesseract runs overlap. With four files the peak is the
    // smaller of that capacity and 4.
    const int cores = ProcessSlots::tesseract().capacity();
    EXPECT_EQ(concurrent->mostAtOnce, std::min(cores, 4)) << "one Tesseract per core, never more";
    EXPECT_EQ(concurrent->finished, 4) << "the vault copies reuse the picked files' texts";
    const auto rows = bills();
    // Four members in file order, despite being read in parallel, then the batch row.
    ASSERT_EQ(rows.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QFileInfo(rows[i].sourcePath).fileName(), QStringLiteral("scan%1.pdf").arg(i + 1));
        EXPECT_EQ(rows[i].visitDateFull, QStringLiteral("2024-05-%1").arg(11 + i));
    }
    EXPECT_EQ(progressSeen.first(), 0.0);
    // Progress passes each quarter as files are stored.
    for (double step : {0.25, 0.5, 0.75, 1.0})
        EXPECT_TRUE(progressSeen.contains(step)) << step;
    EXPECT_TRUE(pipeline->uploadBatches()[0]->isComplete());
    EXPECT_FALSE(pipeline->uploadBatches()[0]->hasError());
}

TEST_F(ParallelBatchTest, CancelKillsTheRunningTesseractsAndStoresNothingMore)
{
    // The first file is a short one-page scan, so it is stored first.
    QStringList files = scans(1);
    // The files after the first are long itemised bills of several scanned pages, so that they
    // are still being read while the first one is stored (its store opens the database, which
    // can take longer than reading a short page).
    for (int i = 2; i <= 6; ++i) {
        const QString path = picked(QStringLiteral("scan%1.pdf").arg(i));
        QStringList lines = ocr_documents::billLines();
        lines << ocr_documents::billLines();
        const ocr_documents::PdfPage page(lines, true);
        ASSERT_TRUE(ocr_documents::writeMixedPdf(path, {page, page, page, page}, 11));
        files << path;
    }
    int runningAtCancel = -1;
    int storedAtCancel = -1;
    bool scheduled = false;
    view.onRebuild = [&] {
        const auto &batches = pipeline->uploadBatches();
        if (scheduled || batches.isEmpty() || batches[0]->processedCount() != 1)
            return;
        // The first file is stored. Whether the next ones have reached Tesseract yet or are still
        // having their page rendered depends on the machine, so let them get there first: the
        // batch itself stands still inside this rebuild, so nothing more is stored meanwhile.
        scheduled = true;
        QElapsedTimer waiting;
        waiting.start();
        // Spins the event loop for up to 20 s so the other files' recognitions can start. The
        // batch loop itself is held inside this callback.
        while (concurrent->running < 1 && waiting.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        runningAtCancel = concurrent->running;
        storedAtCancel = batches[0]->processedCount();
        pipeline->_cancelBatch(*batches[0]);
        // Killed now, not at the end of their page (a run takes seconds; the signal lands in milliseconds).
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        // Gives the kill up to 500 ms, well below the time one page takes to read.
        while (tesseractChildren() > 0 && sinceCancel.elapsed() < 500)
            QThread::msleep(5);
        EXPECT_EQ(tesseractChildren(), 0);
    };

    const int stored = TestDatabase::await(pipeline->_processBatch(files));
    EXPECT_GE(runningAtCancel, 1) << "the next files were being read when the user cancelled";
    EXPECT_EQ(storedAtCancel, 1);
    EXPECT_EQ(stored, 1);
    // Each run that was in progress at the cancel ends as stopped, and none ends as finished
    // afterward.
    EXPECT_EQ(concurrent->stopped, runningAtCancel) << "every running Tesseract was stopped";
    EXPECT_EQ(concurrent->running, 0);
    EXPECT_EQ(tesseractChildren(), 0);
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u) << "nothing stored after the cancel";
    EXPECT_EQ(QFileInfo(rows[0].sourcePath).fileName(), QStringLiteral("scan1.pdf"));
    const UploadBatch &batch = *pipeline->uploadBatches()[0];
    EXPECT_EQ(batch.errorMessage(), QStringLiteral("Upload cancelled by user"));
    EXPECT_TRUE(notifications.notifications().isEmpty());
    // Rendered page images are removed from the OCR temporary folder even when the batch is
    // cancelled.
    EXPECT_TRUE(QDir(OcrService::temporaryFolder()).entryList(QDir::Files).isEmpty()) << "page images removed";
}

// The program's own runner: rendered pages go to Tesseract processes that are kept between pages.
class KeptTesseractBatchTest : public ParallelBatchTest {
protected:
    // Uses the system runner instead of a counting one, so the kept-process path is what runs;
    // counts come from /proc.
    void SetUp() override
    {
        ParallelBatchTest::SetUp();
        auto ocr = std::make_shared<OcrService>(
            PrefsService(std::make_shared<MemoryKeyValueStore>()), TesseractBundler(kAssets), ProcessRunner::system());
        pipeline = UploadPipeline::create(fileItems, notifications, LocalVaultService(PrefsService(vaultPrefs)), ocr);
        pipeline->setView(&view);
    }
};

TEST_F(KeptTesseractBatchTest, FilesAreStoredInOrderWithTheirOwnTexts)
{
    const QStringList files = scans(5);
    EXPECT_EQ(TestDatabase::await(pipeline->_processBatch(files)), 5);
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(QFileInfo(rows[i].sourcePath).fileName(), QStringLiteral("scan%1.pdf").arg(i + 1));
        // Each row holds its own page's text and date, so kept processes do not mix texts between
        // files.
        EXPECT_EQ(rows[i].visitDateFull, QStringLiteral("2024-05-%1").arg(11 + i));
        EXPECT_TRUE(rows[i].rawText.value_or(QString()).contains(QStringLiteral("Consultation $%1.00").arg(101 + i)))
            << rows[i].rawText.value_or(QString()).toStdString();
    }
    EXPECT_FALSE(pipeline->uploadBatches()[0]->hasError());
}

TEST_F(KeptTesseractBatchTest, CancelKillsEveryTesseractAndStoresNothingMore)
{
    QStringList files = scans(1);
    for (int i = 2; i <= 6; ++i) {
        const QString path = picked(QStringLiteral("scan%1.pdf").arg(i));
        QStringList lines = ocr_documents::billLines();
        lines << ocr_documents::billLines();
        const ocr_documents::PdfPage page(lines, true);
        ASSERT_TRUE(ocr_documents::writeMixedPdf(path, {page, page, page, page}, 11));
        files << path;
    }
    int childrenAtCancel = -1;
    int storedAtCancel = -1;
    bool scheduled = false;
    view.onRebuild = [&] {
        const auto &batches = pipeline->uploadBatches();
        if (scheduled || batches.isEmpty() || batches[0]->processedCount() != 1)
            return;
        // The first file is stored; the batch stands still inside this rebuild while the next
        // files reach Tesseract.
        scheduled = true;
        QElapsedTimer waiting;
        waiting.start();
        // Waits on /proc children, since this runner keeps no counters.
        while (tesseractChildren() < 1 && waiting.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        childrenAtCancel = tesseractChildren();
        storedAtCancel = batches[0]->processedCount();
        // The cancel must also kill kept processes that sit idle between pages.
        pipeline->_cancelBatch(*batches[0]);
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        while (tesseractChildren() > 0 && sinceCancel.elapsed() < 500)
            QThread::msleep(5);
        EXPECT_EQ(tesseractChildren(), 0) << "killed at once, the idle ones too";
    };

    const int stored = TestDatabase::await(pipeline->_processBatch(files));
    EXPECT_GE(childrenAtCancel, 1) << "the next files were being read when the user cancelled";
    EXPECT_EQ(storedAtCancel, 1);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(tesseractChildren(), 0);
    const auto rows = bills();
    ASSERT_EQ(rows.size(), 1u) << "nothing stored after the cancel";
    EXPECT_EQ(QFileInfo(rows[0].sourcePath).fileName(), QStringLiteral("scan1.pdf"));
    EXPECT_EQ(pipeline->uploadBatches()[0]->errorMessage(), QStringLiteral("Upload cancelled by user"));
    EXPECT_TRUE(QDir(OcrService::temporaryFolder()).entryList(QDir::Files).isEmpty()) << "page images removed";
}
