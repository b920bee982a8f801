/*
 * Takes files from the picker or a drop through to stored items. A single file goes through
 * _processFile: a first reading under a progress dialog, a vault copy and row, then
 * _runOcrAndParse, which reads the copy again and asks the view to confirm before saving,
 * discarding the upload on cancel. Several files become an UploadBatch in _processBatchFiles,
 * where BatchReadAhead reads ahead, each file is stored without confirmation and a batch item is
 * added at the end. The view is a raw pointer attached by setView with a weak link back; steps
 * after a wait check isViewShown, and callbacks capture weak pointers.
 */
#include "services/intake/upload_pipeline.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/app/notification_service.h"
#include "services/documents/batch_membership.h"
#include "services/documents/file_item_service.h"
#include "services/documents/my_items_controller.h"
#include "services/intake/batch_read_ahead.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr/process_slots.h"
#include "services/ocr/read_failure_text.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Only meaningful inside a catch handler, where a current exception exists.
QString currentErrorText()
{
    return exceptionDisplayText(std::current_exception());
}

QString kindOfFile(const QString &file)
{
    // Judged by the file name only; DocumentKind recognition comes later, from the text.
    return FileItem::kindForFileName(QFileInfo(file).fileName());
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A picked path that is not a file: a folder is named as one.
[[noreturn]] void throwNotAFile(const QString &file)
{
    // A folder is named as such; any other path that is not a regular file is reported as not
    // existing.
    if (QFileInfo(file).isDir())
        throw AppException(file + QStringLiteral(" is a folder"));
    throw AppException(QStringLiteral("Source file does not exist: ") + file);
}

} // namespace

// The extensions offered to the file picker.
const QStringList UploadPipeline::kPickerExtensions = {
    QStringLiteral("pdf"),
    QStringLiteral("jpg"),
    QStringLiteral("jpeg"),
    QStringLiteral("png"),
    QStringLiteral("tiff"),
    QStringLiteral("tif"),
    QStringLiteral("bmp"),
};

UploadPipeline::UploadPipeline(FileItemService &fileItems, NotificationService &notifications, LocalVaultService vault,
    std::shared_ptr<OcrService> ocr, ParsingService parsing)
    : m_fileItems(fileItems),
      m_notifications(notifications),
      m_vault(vault),
      m_ocr(std::move(ocr)),
      m_store(fileItems, std::move(vault), std::move(parsing)),
      m_items(std::make_unique<MyItemsController>(fileItems, [this] { return isViewShown(); }))
{
}

const QList<FileItem> &UploadPipeline::allItems() const
{
    return m_items->allItems();
}

UploadPipeline::~UploadPipeline()
{
    // Detaching on destruction resets the view's weak link back to this pipeline.
    setView(nullptr);
}

void UploadPipeline::setView(UploadPipelineView *view)
{
    if (m_view == view)
        return;
    // The old view loses its link before the new one gets it, so at most one view points back at
    // the pipeline.
    if (m_view)
        m_view->m_pipeline.reset();
    m_view = view;
    if (m_view)
        m_view->m_pipeline = weak_from_this();
}

UploadPipelineView::~UploadPipelineView()
{
    // A view that goes first detaches itself, but only if the pipeline still lives.
    if (const std::shared_ptr<UploadPipeline> pipeline = m_pipeline.lock())
        pipeline->setView(nullptr);
}

std::shared_ptr<UploadPipeline> UploadPipeline::create(FileItemService &fileItems, NotificationService &notifications,
    LocalVaultService vault, std::shared_ptr<OcrService> ocr, ParsingService parsing)
{
    // The constructor is private; create makes the shared ownership that shared_from_this and
    // weak_from_this rely on.
    return std::shared_ptr<UploadPipeline>(
        new UploadPipeline(fileItems, notifications, std::move(vault), std::move(ocr), std::move(parsing)));
}

QList<FileItem> UploadPipeline::withoutBatchMembers(const QList<FileItem> &items)
{
    return BatchMembership::visibleItems(items, items);
}

void UploadPipeline::rebuildView()
{
    if (isViewShown())
        m_view->rebuild();
}

void UploadPipeline::showNotice(UploadNotice notice)
{
    // A notice after a wait is only shown while the screen is.
    if (isViewShown())
        m_view->showNotice(notice);
}

void UploadPipeline::showError(const QString &text, int durationMs)
{
    showNotice(UploadNotice::error(text, durationMs));
}

bool UploadPipeline::isCancelled(const QString &batchId) const
{
    // A batch counts as cancelled if it is marked in m_cancelledBatchIds or has a stop requested.
    // The second set outlives _clearAllBatches and is emptied only when the batch finishes.
    return m_cancelledBatchIds.value(batchId, false) || m_stopRequested.contains(batchId);
}

QString UploadPipeline::pageProgressText(const QString &text, int page, int pageCount)
{
    // One-page documents keep the plain text; page 2 of 5 turns "Running OCR..." into "Running
    // OCR... page 2 of 5".
    if (pageCount <= 1)
        return text;
    return text + QStringLiteral(" page ") + QString::number(page) + QStringLiteral(" of ")
        + QString::number(pageCount);
}

OcrProgress UploadPipeline::dialogProgress(int dialog, QString text)
{
    // The view may go while a long document is read: every call looks at the current one.
    std::weak_ptr<UploadPipeline> weak = weak_from_this();
    OcrProgress progress;
    progress.onPage = [weak, dialog, text](int page, int pageCount) {
        const auto self = weak.lock();
        // Pages are dropped once the pipeline is gone or no view is shown.
        if (self && self->isViewShown())
            self->m_view->updateProgressDialog(dialog, pageProgressText(text, page, pageCount));
    };
    progress.isCancelled = [weak, dialog] {
        const auto self = weak.lock();
        // Checks that a view is attached rather than shown; with no pipeline or no view it answers
        // not cancelled.
        return self && self->m_view && self->m_view->isProgressDialogCancelled(dialog);
    };
    return progress;
}

OcrProgress UploadPipeline::batchProgress(const QString &batchId)
{
    std::weak_ptr<UploadPipeline> weak = weak_from_this();
    OcrProgress progress;
    progress.onPage = [weak, batchId](int page, int pageCount) {
        const auto self = weak.lock();
        if (!self || !self->isViewShown())
            return;
        // Every listed batch with this id gets the page progress.
        for (const auto &batch : self->m_uploadBatches) {
            if (batch->id() == batchId)
                self->m_view->showBatchPageProgress(*batch, page, pageCount);
        }
    };
    progress.isCancelled = [weak, batchId] {
        const auto self = weak.lock();
        return self && self->isCancelled(batchId);
    };
    // The batch's stop signal, or null when none is registered, as happens before
    // _processBatchFiles inserts one.
    progress.stop = m_batchStops.value(batchId);
    return progress;
}

QString UploadPipeline::notRead(const QString &pickedFile)
{
    const QString why = pickedFile
        + QStringLiteral(": the page could not be read reliably; "
                         "stored with empty fields, marked as not read");
    // Recorded, so the batch flow can count this file's failure and name it in its warning.
    m_readFailures.append(why);
    return why;
}

QString UploadPipeline::readFailed(const QString &pickedFile, const QString &readFile, const QString &error)
{
    // ReadFailureText builds the text from the picked file, the file actually read and the error.
    const QString why = ReadFailureText::describe(pickedFile, readFile, error);
    m_readFailures.append(why);
    return why;
}

QCoro::Task<void> UploadPipeline::_initializeServices()
{
    // Holding a shared_ptr keeps the pipeline alive across the awaits; the other tasks do the
    // same.
    auto self = shared_from_this();
    try {
        // If the vault root fails, OCR initialisation is skipped; both failures are only logged.
        m_vault.getRootDir();
        auto init = m_ocr->initialize();
        co_await init;
    } catch (...) {
        // Nobody awaits this; the failures show again at the first upload.
        DebugLog::write(QStringLiteral("⚠️ ") + currentErrorText());
    }
}

QCoro::Task<void> UploadPipeline::_handleUploadFile()
{
    auto self = shared_from_this();
    bool failed = false;
    QString error;
    try {
        // Without a shown view there is no picker, and nothing happens.
        if (!isViewShown())
            co_return;
        auto pick = m_view->pickFiles(kPickerExtensions);
        const QStringList picked = co_await pick;
        QStringList files;
        for (const QString &path : picked) {
            // Empty paths and paths that no longer exist are dropped before processing.
            if (!path.isEmpty() && QFileInfo::exists(path))
                files.append(path);
        }
        if (!files.isEmpty()) {
            auto run = _processBatch(files);
            co_await run;
        }
    } catch (...) {
        failed = true;
        error = currentErrorText();
    }
    if (failed)
        showError(QStringLiteral("Error uploading files: ") + error);
}

QCoro::Task<void> UploadPipeline::_handleFileDrop(QStringList files)
{
    auto self = shared_from_this();
    // A drop that arrives while another is being processed is ignored.
    if (files.isEmpty() || m_isProcessingDrop)
        co_return;
    QStringList existing;
    for (const QString &path : files) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    if (existing.isEmpty())
        co_return;

    m_isProcessingDrop = true;
    bool failed = false;
    QString error;
    try {
        auto run = _processBatch(existing);
        co_await run;
    } catch (...) {
        failed = true;
        error = currentErrorText();
    }
    if (failed)
        showError(QStringLiteral("Error processing files: ") + error);
    if (isViewShown())
        m_isProcessingDrop = false;
}

QCoro::Task<int> UploadPipeline::_processBatch(QStringList files)
{
    auto self = shared_from_this();
    if (files.isEmpty())
        co_return 0;
    // One file takes the single route with a confirmation dialog and counts as 1 only if it ends
    // stored.
    if (files.size() == 1) {
        auto single = _processFile(files.first());
        const std::optional<FileItem> stored = co_await single;
        co_return stored ? 1 : 0;
    }
    // The batch is listed and shown before its files run; it stays listed until _clearAllBatches
    // removes it once complete.
    auto batch = std::make_shared<UploadBatch>(files);
    m_uploadBatches.append(batch);
    rebuildView();
    auto run = _processBatchFiles(batch);
    co_return co_await run;
}

QCoro::Task<std::optional<FileItem>> UploadPipeline::_processFile(QString file)
{
    auto self = shared_from_this();
    if (!isViewShown())
        co_return std::nullopt;

    // The view's dialog id is used for every update and for closing.
    int dialog = m_view->showProgressDialog(QStringLiteral("Processing file..."));
    bool dialogOpen = true;
    // Closes at most once, and only while a view is attached, since the view may go during a wait.
    const auto closeDialog = [&] {
        if (dialogOpen && m_view)
            m_view->closeProgressDialog(dialog);
        dialogOpen = false;
    };

    std::optional<FileItem> stored;
    bool failed = false;
    bool cancelled = false;
    QString error;
    try {
        // A path that is not a file throws here and is reported as a failure below.
        if (!QFileInfo(file).isFile())
            throwNotAFile(file);
        const QString kind = kindOfFile(file);
        const IntakeStore::Texts texts {
            .readFailed = QStringLiteral("⚠️ OCR failed during initial processing, using current date: "),
            .copyMissing = QStringLiteral("Failed to copy file. Copied file does not exist: "),
            .logCopy = true,
        };
        // The lambda captures by reference. That holds because firstReading is awaited at once,
        // within this frame, while file and dialog still live.
        auto reading = m_store.firstReading(
            kind,
            [&] { return m_ocr->extractDocument(file, dialogProgress(dialog, QStringLiteral("Processing file..."))); },
            texts);
        const IntakeStore::FirstPass pass = co_await reading;
        if (pass.parsed) {
            const std::optional<QDateTime> &detected = pass.parsed->detectedDate();
            DebugLog::write(QStringLiteral("✅ OCR completed. Detected date: ")
                + (detected ? detected->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                            : QStringLiteral("none, using current date")));
        }
        // A single file belongs to no batch.
        auto storing = m_store.storeFirstCopy(file, kind, pass, std::nullopt, texts);
        stored = co_await storing;
        const QString copy = stored->path();
        // Reloaded so the new item is listed before the second reading starts.
        auto loading = _loadItems();
        co_await loading;

        // The first dialog closes before _runOcrAndParse opens its own.
        closeDialog();

        if (IntakeStore::isRecognised(kind)) {
            auto second = _runOcrAndParse(*stored, copy, file);
            // A false result means the upload was discarded, so nothing is reported as stored and
            // the batch count gets 0.
            if (!co_await second)
                stored.reset();
        } else {
            showNotice(UploadNotice::info(QStringLiteral("File uploaded. OCR not supported for this file type.")));
        }
    } catch (...) {
        // A cancellation is kept apart from other failures: it is reported as not added, with no
        // error.
        cancelled = OcrCancelled::is(std::current_exception());
        failed = !cancelled;
        error = currentErrorText();
    }
    if (cancelled) {
        // Stopped between pages of the first reading: nothing was stored.
        closeDialog();
        DebugLog::write(QStringLiteral("⚠️ Upload cancelled: ") + file);
        showNotice(UploadNotice::info(kNotAdded));
    }
    if (failed) {
        closeDialog();
        // Only files that ended up with no item are recorded as store failures; a failure after
        // storing is shown but not recorded.
        if (!stored)
            m_storeFailures.append(file + QStringLiteral(": ") + error);
        showError(QStringLiteral("Error processing file: ") + error);
    }
    co_return stored;
}

// Returns false only when the upload was discarded after a cancelled reading or a declined
// confirmation. A missing copy, a hidden view and failures all leave the item stored and return
// true.
QCoro::Task<bool> UploadPipeline::_runOcrAndParse(FileItem item, QString file, QString pickedFile)
{
    // No dialog yet, so closeDialog does nothing until one is shown.
    int dialog = 0;
    bool dialogOpen = false;
    const auto closeDialog = [&] {
        if (dialogOpen && m_view)
            m_view->closeProgressDialog(dialog);
        dialogOpen = false;
    };

    bool failed = false;
    QString error;
    try {
        const QFileInfo info(file);
        // A missing vault copy leaves the item as the first step stored it.
        if (!info.exists()) {
            showError(QStringLiteral("File not found: ") + file
                    + QStringLiteral("\n\nThe file may have been moved or deleted."),
                5000);
            co_return true;
        }
        DebugLog::write(QStringLiteral("📄 Running OCR on file: ") + file);
        DebugLog::write(QStringLiteral("📄 File exists: ") + boolText(info.exists()));
        DebugLog::write(QStringLiteral("📄 File size: ") + QString::number(info.size()) + QStringLiteral(" bytes"));
        if (!isViewShown())
            co_return true;

        dialog = m_view->showProgressDialog(QStringLiteral("Running OCR..."));
        dialogOpen = true;

        RecognizedDocument document;
        // The reference stays valid after document is assigned below, since it names the member
        // and not the old text.
        QString &text = document.text;
        bool ocrFailed = false;
        bool ocrCancelled = false;
        QString ocrError;
        QString ocrMessage;
        // The inner try keeps OCR failures apart from the storing failures handled by the outer
        // one.
        try {
            auto extract = m_ocr->extractDocument(file, dialogProgress(dialog, QStringLiteral("Running OCR...")));
            document = co_await extract;
            DebugLog::write(
                QStringLiteral("✅ OCR completed successfully. Text length: ") + QString::number(text.size()));
        } catch (...) {
            ocrCancelled = OcrCancelled::is(std::current_exception());
            ocrFailed = !ocrCancelled;
            ocrError = currentErrorText();
            // The display text goes to the log, and the raw message to ReadFailureText.
            ocrMessage = exceptionMessage(std::current_exception());
        }
        if (ocrCancelled) {
            // Cancel on an upload means the user does not want the document.
            DebugLog::write(QStringLiteral("⚠️ OCR cancelled: ") + file);
            closeDialog();
            // The upload is discarded and the caller gets false.
            auto discarding = discardUpload(item);
            co_await discarding;
            co_return false;
        }
        // A failed reading keeps the item stored with its first-pass fields.
        if (ocrFailed) {
            DebugLog::write(QStringLiteral("❌ OCR error: ") + ocrError);
            closeDialog();
            // The cause in plain words, naming the user's file; the Tesseract advice only when
            // Tesseract is what is missing.
            const QString why = readFailed(pickedFile, file, ocrMessage);
            // Tesseract advice is appended only when the described cause is Tesseract missing.
            showNotice(UploadNotice::warning(QStringLiteral("OCR failed: Exception: ") + why
                    + (ReadFailureText::isTesseractMissing(why) ? ReadFailureText::kTesseractAdvice : QString()),
                5000));
            co_return true;
        }

        // Reads the kind and fields that the confirmation dialog starts from.
        const DocumentReader::Reading reading = m_store.readDocument(document);
        closeDialog();
        // With no view to confirm, the item stays as the first step stored it.
        if (!isViewShown())
            co_return true;

        // The dialog says why the fields are empty instead of showing what was recognised.
        auto confirm = m_view->confirmDocument(document.notRead ? QString() : text, reading.fields, reading.kind);
        // A declined or closed dialog gives no answer.
        const std::optional<ConfirmAnswer> confirmed = co_await confirm;
        const std::optional<ParsedFields> answer
            = confirmed ? std::optional<ParsedFields>(confirmed->fields) : std::nullopt;
        // What was recognised on a page that could not be read is not kept as its text: the
        // rules that read stored texts again would guess from it.
        const std::optional<QString> keptText = document.notRead ? std::nullopt : std::optional<QString>(text);
        if (!answer) {
            // Cancel, or the dialog closed: the document is not added. What the first step
            // stored (its copy, its row, its visit) goes again, so a second try files it afresh.
            auto discarding = discardUpload(item);
            co_await discarding;
            co_return false;
        }

        // The confirmed date wins; otherwise the first step's date stays.
        const QDate serviceDate = answer->detectedDate() ? answer->detectedDate()->date() : item.serviceDate();
        FileItem::Changes changes;
        changes.parsed = *answer;
        changes.rawText = keptText;
        changes.serviceDate = serviceDate;
        // The kind confirmed in the dialog may differ from the stored one, in which case storeItem
        // converts the item.
        auto storing = m_store.storeItem(item.copyWith(changes), confirmed->kind);
        co_await storing;
        auto loading = _loadItems();
        co_await loading;
        m_notifications.pushUploadAndParsingComplete(1);
        showNotice(
            UploadNotice::info(confirmed->kind == DocumentKind::Eob ? QStringLiteral("EOB saved successfully")
                                                                    : QStringLiteral("Bill saved successfully")));
        // A page confirmed as not read is also recorded in the read failures.
        if (answer->isNotRead())
            showNotice(UploadNotice::warning(notRead(pickedFile), 6000));
    } catch (...) {
        failed = true;
        error = currentErrorText();
    }
    if (failed) {
        // Only our own dialog: the confirm dialog has closed by the time anything here can fail.
        closeDialog();
        // Reported, but the function still returns true, since the item stays.
        showError(QStringLiteral("Error during OCR: ") + error);
    }
    co_return true;
}

QCoro::Task<void> UploadPipeline::discardUpload(FileItem item)
{
    auto self = shared_from_this();
    auto discarding = m_fileItems.discardItem(item);
    co_await discarding;
    // Logged with the copy's path, after FileItemService has discarded the item.
    DebugLog::write(QStringLiteral("ℹ️ Not added: ") + item.path());
    auto loading = _loadItems();
    co_await loading;
    // The notice comes after the reload, so the list no longer shows the item.
    showNotice(UploadNotice::info(kNotAdded));
}

QCoro::Task<int> UploadPipeline::_processBatchFiles(std::shared_ptr<UploadBatch> batch)
{
    const QString batchId = batch->id();
    const QStringList files = batch->files();
    const int total = int(files.size());
    QList<FileItem> storedItems;
    int processed = 0;
    // Only failures added after this mark belong to this batch's warning.
    const qsizetype failuresBefore = m_readFailures.size();
    bool cutShort = false;

    // The files are stored one after another; their first readings run ahead, one per core.
    auto stop = std::make_shared<StopSignal>();
    // A batch cancelled before it starts gets an already stopped signal, so any reading started
    // with it sees the stop.
    if (isCancelled(batchId))
        stop->stop();
    // Registered before batchProgress is called below, which reads the signal from m_batchStops.
    m_batchStops.insert(batchId, stop);
    // The read-ahead window is one more than the Tesseract process capacity. Only regular files of
    // a recognised kind are read ahead.
    const auto readAhead = BatchReadAhead::create(
        m_ocr, files,
        [](const QString &file) { return QFileInfo(file).isFile() && IntakeStore::isRecognised(kindOfFile(file)); },
        batchProgress(batchId), ProcessSlots::tesseract().capacity() + 1);
    // Every way out waits for the readings still running (stopped ones end at once), so that
    // nothing of the batch outlives it.
    const auto finish = [this, batchId, readAhead]() -> QCoro::Task<void> {
        auto settling = readAhead->settle();
        co_await settling;
        // Removing the entries ends this batch's stop signal and its requested stop.
        m_batchStops.remove(batchId);
        m_stopRequested.remove(batchId);
    };

    // The cancellation check comes before each file, so a file already taken is finished before
    // the batch stops.
    for (int index = 0; index < total; ++index) {
        const QString &file = files[index];
        // A cancellation that stopped a file's recognition stops the batch even after the last file.
        if (isCancelled(batchId) || cutShort) {
            batch->markError(QStringLiteral("Upload cancelled by user"));
            rebuildView();
            auto finishing = finish();
            co_await finishing;
            // Returns how many were stored so far; no batch item is made.
            co_return int(storedItems.size());
        }
        try {
            if (isViewShown()) {
                batch->updateProgress(processed, total);
                m_view->rebuild();
            }
            // The file sets cutShort when a cancellation stopped its reading.
            auto one = _processFileInBatch(file, batchId, &cutShort, readAhead, index);
            const std::optional<FileItem> stored = co_await one;
            if (stored)
                storedItems.append(*stored);
            ++processed;
            if (isViewShown()) {
                batch->updateProgress(processed, total);
                m_view->rebuild();
            }
        } catch (...) {
            // The error is logged, the loop goes on, and processed is not counted up for this
            // file.
            DebugLog::write(
                QStringLiteral("Error processing file ") + file + QStringLiteral(": ") + currentErrorText());
        }
    }

    // A cancellation on the last file ends the loop without the check at its top, so it is caught
    // here.
    if (cutShort) {
        batch->markError(QStringLiteral("Upload cancelled by user"));
        rebuildView();
        auto finishing = finish();
        co_await finishing;
        co_return int(storedItems.size());
    }

    // Files stored without their text are named, so that nobody takes them for read.
    if (m_readFailures.size() > failuresBefore) {
        // Only this batch's failures, from the mark onward.
        const QStringList failures = m_readFailures.mid(failuresBefore);
        showNotice(UploadNotice::warning(QStringLiteral("Could not read ") + QString::number(failures.size())
                + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" files:\n")
                + failures.join(QLatin1Char('\n')),
            6000));
    }

    // The batch item is made only when at least two files were stored; a failure there is only
    // logged.
    if (storedItems.size() >= 2) {
        try {
            auto adding = m_store.addBatchItem(batchId, storedItems);
            co_await adding;
            DebugLog::write(QStringLiteral("✅ Created batch item with ") + QString::number(storedItems.size())
                + QStringLiteral(" files"));
        } catch (...) {
            DebugLog::write(QStringLiteral("⚠️ Error creating batch item: ") + currentErrorText());
        }
    }

    if (isViewShown()) {
        batch->markComplete();
        m_view->rebuild();
    }
    // Notifies only when something was stored, with that count.
    if (!storedItems.isEmpty())
        m_notifications.pushUploadAndParsingComplete(int(storedItems.size()));
    auto loading = _loadItems();
    co_await loading;
    // Waits for readings still running before returning.
    auto finishing = finish();
    co_await finishing;
    co_return int(storedItems.size());
}

QCoro::Task<std::optional<FileItem>> UploadPipeline::_processFileInBatch(
    QString file, QString batchId, bool *cutShort, std::shared_ptr<BatchReadAhead> readAhead, int index)
{
    std::optional<FileItem> stored;
    QString copy;
    QString kind;
    bool failed = false;
    QString error;
    try {
        if (!QFileInfo(file).isFile())
            throwNotAFile(file);
        kind = kindOfFile(file);
        const IntakeStore::Texts texts {
            .readFailed = QStringLiteral("⚠️ OCR failed during batch processing: "),
            .copyMissing = QStringLiteral("Failed to copy file: "),
        };
        // take also moves the read-ahead window to this index.
        auto reading = m_store.firstReading(
            kind, [&] { return readAhead->take(index); }, texts);
        const IntakeStore::FirstPass pass = co_await reading;
        auto storing = m_store.storeFirstCopy(file, kind, pass, batchId, texts);
        stored = co_await storing;
        copy = stored->path();
    } catch (...) {
        *cutShort = OcrCancelled::is(std::current_exception());
        failed = true;
        error = currentErrorText();
    }
    if (failed) {
        DebugLog::write(QStringLiteral("Error processing file in batch: ") + error);
        // Cancelled files are not recorded as store failures.
        if (!*cutShort)
            m_storeFailures.append(file + QStringLiteral(": ") + error);
        // A folder is also recorded as a read failure, so the batch warning names it.
        if (QFileInfo(file).isDir())
            readFailed(file, file, error);
        co_return std::nullopt;
    }
    // Kinds that are not read keep their first copy as stored.
    if (!IntakeStore::isRecognised(kind))
        co_return stored;

    std::optional<FileItem> updated;
    try {
        // The second reading runs on the vault copy, directly and not through the read-ahead.
        auto extract = m_ocr->extractDocument(copy, batchProgress(batchId));
        const RecognizedDocument document = co_await extract;
        const QString &text = document.text;
        const DocumentReader::Reading reading = m_store.readDocument(document);
        ParsedFields parsed = reading.fields;
        if (parsed.isNotRead())
            notRead(file);
        // Filed under the upload day, it says so: that day is no date of service.
        if (!parsed.detectedDate() && !parsed.isNotRead()) {
            // A date-less reading keeps the upload day but is marked as not having read a service
            // date.
            ParsedFields::Changes unread;
            unread.serviceDateRead = false;
            parsed = parsed.copyWith(unread);
        }
        // The detected date wins; otherwise the first pass's date stays.
        const QDate serviceDate = parsed.detectedDate() ? parsed.detectedDate()->date() : stored->serviceDate();
        FileItem::Changes changes;
        changes.parsed = parsed;
        // Text from a page that could not be read is not kept as raw text.
        if (!document.notRead)
            changes.rawText = text;
        changes.serviceDate = serviceDate;
        auto storing = m_store.storeItem(stored->copyWith(changes), reading.kind);
        updated = co_await storing;
    } catch (...) {
        // A cancellation here leaves the item with its first-pass fields and cuts the batch short.
        if (OcrCancelled::is(std::current_exception())) {
            *cutShort = true;
        } else {
            DebugLog::write(
                QStringLiteral("⚠️ OCR failed for ") + stored->name() + QStringLiteral(": ") + currentErrorText());
            // Any other failure is recorded, so the batch warning names the file.
            readFailed(file, copy, exceptionMessage(std::current_exception()));
        }
    }
    // The first-pass item is returned when the second step did not store anything.
    co_return updated ? updated : stored;
}

void UploadPipeline::_cancelBatch(UploadBatch &batch)
{
    // Marked before the stop, so isCancelled already answers true when the readings end.
    m_cancelledBatchIds.insert(batch.id(), true);
    // Running recognitions end now, not at the end of their page.
    if (const std::shared_ptr<StopSignal> stop = m_batchStops.value(batch.id()))
        stop->stop();
    // A complete batch is marked cancelled but keeps its complete state; only a running one gets a
    // stop request and an error.
    if (!batch.isComplete()) {
        m_stopRequested.insert(batch.id());
        batch.markError(QStringLiteral("Upload cancelled"));
    }
    rebuildView();
}

void UploadPipeline::_clearAllBatches()
{
    // Only complete batches are removed. The cancelled marks are all cleared, yet a running
    // cancelled batch stays cancelled through m_stopRequested.
    m_uploadBatches.removeIf([](const std::shared_ptr<UploadBatch> &batch) { return batch->isComplete(); });
    m_cancelledBatchIds.clear();
    rebuildView();
}

QCoro::Task<void> UploadPipeline::_loadItems()
{
    auto self = shared_from_this();
    // The current search text, when a view is attached.
    const QString query = m_view ? m_view->searchText() : QString();
    auto reloading = m_items->reload(query);
    const MyItemsController::Reload result = co_await reloading;
    // An abandoned reload or a view that has gone changes nothing on screen.
    if (result == MyItemsController::Reload::Abandoned || !isViewShown())
        co_return;
    // A failed reload empties the list; a successful one reapplies the date filter.
    if (result == MyItemsController::Reload::Failed)
        m_view->clearDisplayedItems();
    else
        m_view->applyDateFilter();
    m_view->rebuild();
}
