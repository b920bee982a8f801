/*
 * Takes picked or dropped files into the vault. Each file may be read by OCR for a kind and date,
 * is copied under that date, stored as an item, then read again and stored with its fields. One
 * file goes through _processFile with progress and confirmation dialogs. Several form an
 * UploadBatch run by _processBatchFiles without confirmation and summed up in one batch item. The
 * optional view and the pipeline link each other weakly; coroutines recheck isViewShown after
 * waits.
 */
#include "services/upload_pipeline.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/document_kind_service.h"
#include "services/file_item_service.h"
#include "services/notification_service.h"
#include "services/ocr_service.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString currentErrorText() { return exceptionDisplayText(std::current_exception()); }

bool isRecognised(const QString &kind) { return kind == QLatin1String("pdf") || kind == QLatin1String("image"); }

QString kindOfFile(const QString &file) { return FileItem::kindForFileName(QFileInfo(file).fileName()); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

// Handed to the view's file picker as the selectable types.
const QStringList UploadPipeline::kPickerExtensions = {
    QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
    QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("bmp"),
};

UploadPipeline::UploadPipeline(FileItemService &fileItems, NotificationService &notifications, LocalVaultService vault,
                               std::shared_ptr<OcrService> ocr, ParsingService parsing)
    : m_fileItems(fileItems),
      m_notifications(notifications),
      m_vault(std::move(vault)),
      m_ocr(std::move(ocr)),
      m_parsing(std::move(parsing))
{
}

// Clears the view's link back, so it no longer refers to this pipeline.
UploadPipeline::~UploadPipeline() { setView(nullptr); }

// Keeps both links consistent: the old view loses its back link before the new view gets one.
// weak_from_this is only non-empty when a shared_ptr owns the pipeline, which create provides.
void UploadPipeline::setView(UploadPipelineView *view)
{
    if (m_view == view)
        return;
    if (m_view)
        m_view->m_pipeline.reset();
    m_view = view;
    if (m_view)
        m_view->m_pipeline = weak_from_this();
}

// When the view goes first it unlinks itself, so the pipeline never calls into a destroyed view;
// lock() fails if the pipeline is already gone.
UploadPipelineView::~UploadPipelineView()
{
    if (const std::shared_ptr<UploadPipeline> pipeline = m_pipeline.lock())
        pipeline->setView(nullptr);
}

std::shared_ptr<UploadPipeline> UploadPipeline::create(FileItemService &fileItems, NotificationService &notifications,
                                                       LocalVaultService vault, std::shared_ptr<OcrService> ocr,
                                                       ParsingService parsing)
{
    // Owning the pipeline through a shared_ptr is what shared_from_this in the coroutines and
    // weak_from_this in setView need.
    return std::shared_ptr<UploadPipeline>(
        new UploadPipeline(fileItems, notifications, std::move(vault), std::move(ocr), std::move(parsing)));
}

// Keeps batch items and standalone files but drops files carrying a batch id. Example: a batch
// item and its three member files leave only the batch item.
QList<FileItem> UploadPipeline::withoutBatchMembers(const QList<FileItem> &items)
{
    QList<FileItem> kept;
    kept.reserve(items.size());
    for (const FileItem &item : items) {
        if (item.isBatch() || !item.batchId())
            kept.append(item);
    }
    return kept;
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

// A batch counts as cancelled by its flag or by a pending stop request. _clearAllBatches clears
// the flags, but a stop request stays until the batch loop ends.
bool UploadPipeline::isCancelled(const QString &batchId) const
{
    return m_cancelledBatchIds.value(batchId, false) || m_stopRequested.contains(batchId);
}

// self keeps the pipeline alive across the wait; failures from getRootDir or OCR initialisation
// are only logged.
QCoro::Task<void> UploadPipeline::_initializeServices()
{
    auto self = shared_from_this();
    try {
        m_vault.getRootDir();
        auto init = m_ocr->initialize();
        co_await init;
    } catch (...) {
        // Nobody awaits this; the failures show again at the first upload.
        DebugLog::write(QStringLiteral("⚠️ ") + currentErrorText());
    }
}

// Empty or vanished paths from the picker are dropped. Any failure of the whole run becomes one
// error notice after the handler.
QCoro::Task<void> UploadPipeline::_handleUploadFile()
{
    auto self = shared_from_this();
    bool failed = false;
    QString error;
    try {
        if (!isViewShown())
            co_return;
        auto pick = m_view->pickFiles(kPickerExtensions);
        const QStringList picked = co_await pick;
        QStringList files;
        for (const QString &path : picked) {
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
    // m_isProcessingDrop refuses a drop while another runs; a drop whose paths all vanished does
    // nothing and leaves the flag alone.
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

// One file takes the interactive path and counts 1 when an item was stored. Two or more become a
// batch listed in the view before processing. Returns the number of items stored.
QCoro::Task<int> UploadPipeline::_processBatch(QStringList files)
{
    auto self = shared_from_this();
    if (files.isEmpty())
        co_return 0;
    if (files.size() == 1) {
        auto single = _processFile(files.first());
        const std::optional<FileItem> stored = co_await single;
        co_return stored ? 1 : 0;
    }
    auto batch = std::make_shared<UploadBatch>(files);
    m_uploadBatches.append(batch);
    rebuildView();
    auto run = _processBatchFiles(batch);
    co_return co_await run;
}

// First OCR pass, used before copying: the read picks the document kind, and the detected date
// becomes the service date, else today.
QCoro::Task<UploadPipeline::FirstPass> UploadPipeline::recognise(QString file)
{
    auto extract = m_ocr->extractText(file);
    const QString text = co_await extract;
    const DocumentReader::Reading reading = _read(text);
    const ParsedFields &parsed = reading.fields;
    FirstPass pass{QDate::currentDate(), parsed, reading.kind};
    if (parsed.detectedDate())
        pass.serviceDate = parsed.detectedDate()->date();
    co_return pass;
}

QCoro::Task<QString> UploadPipeline::copyIntoVault(QDate date, QString file)
{
    // Exceptions do not cross QtConcurrent as themselves, so the worker hands back its failure.
    using Result = std::pair<QString, std::exception_ptr>;
    // The vault service is copied into the lambda, so the worker reads no member of this object
    // while the coroutine waits.
    const LocalVaultService vault = m_vault;
    QFuture<Result> future = QtConcurrent::run([vault, date, file]() -> Result {
        try {
            return {vault.copyIntoBillingDocs(date, file), nullptr};
        } catch (...) {
            return {QString(), std::current_exception()};
        }
    });
    const Result result = co_await future;
    if (result.second)
        std::rethrow_exception(result.second);
    co_return result.first;
}

// Validates the file, runs the first pass (a failure falls back to today's date and no fields) and
// copies the file into the vault under that date. It then adds the item, reloads the list, closes
// its dialog and runs the confirmed second pass. Returns the stored item whenever adding
// succeeded; nullopt without a view or when adding failed.
QCoro::Task<std::optional<FileItem>> UploadPipeline::_processFile(QString file)
{
    auto self = shared_from_this();
    if (!isViewShown())
        co_return std::nullopt;

    int dialog = m_view->showProgressDialog(QStringLiteral("Processing file..."));
    bool dialogOpen = true;
    // Captures by reference and checks m_view, so it does nothing once the view is gone or the
    // dialog is closed; it serves both the success and the failure path.
    const auto closeDialog = [&] {
        if (dialogOpen && m_view)
            m_view->closeProgressDialog(dialog);
        dialogOpen = false;
    };

    std::optional<FileItem> stored;
    bool failed = false;
    QString error;
    try {
        if (!QFileInfo(file).isFile())
            throw AppException(QStringLiteral("Source file does not exist: ") + file);
        const QString kind = kindOfFile(file);
        QDate serviceDate = QDate::currentDate();
        std::optional<ParsedFields> parsed;
        // The kind chosen in the view, if any, is the default; a successful first pass replaces
        // it.
        DocumentKind documentKind = m_documentKind.value_or(DocumentKind::Bill);

        if (isRecognised(kind)) {
            bool ocrFailed = false;
            QString ocrError;
            try {
                auto firstPass = recognise(file);
                const FirstPass pass = co_await firstPass;
                parsed = pass.parsed;
                serviceDate = pass.serviceDate;
                documentKind = pass.kind;
                const std::optional<QDateTime> &detected = pass.parsed->detectedDate();
                DebugLog::write(QStringLiteral("✅ OCR completed. Detected date: ")
                                + (detected ? detected->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                            : QStringLiteral("none, using current date")));
            } catch (...) {
                ocrFailed = true;
                ocrError = currentErrorText();
            }
            if (ocrFailed) {
                DebugLog::write(QStringLiteral("⚠️ OCR failed during initial processing, using current date: ") + ocrError);
                parsed.reset();
                serviceDate = QDate::currentDate();
            }
        }

        auto copying = copyIntoVault(serviceDate, file);
        const QString copy = co_await copying;
        if (!QFileInfo::exists(copy))
            throw AppException(QStringLiteral("Failed to copy file. Copied file does not exist: ") + copy);
        DebugLog::write(QStringLiteral("✅ File copied successfully: ") + copy);

        const FileItem item(FileItem::Fields{
            .id = newId(),
            .name = QFileInfo(file).fileName(),
            .type = kind,
            .path = copy,
            .serviceDate = serviceDate,
            .uploadDate = QDateTime::currentDateTime(),
            .views = 0,
            .rawText = std::nullopt,
            .parsed = parsed,
            .batchId = std::nullopt,
            .batchFileIds = std::nullopt,
            .kind = documentKind,
        });
        auto adding = m_fileItems.addItem(item);
        stored = co_await adding;
        auto loading = _loadItems();
        co_await loading;

        // Closed before the second pass, which opens its own progress dialog and then the
        // confirmation dialog.
        closeDialog();

        if (isRecognised(kind)) {
            auto second = _runOcrAndParse(*stored, copy);
            co_await second;
        } else {
            showNotice(UploadNotice::info(QStringLiteral("File uploaded. OCR not supported for this file type.")));
        }
    } catch (...) {
        failed = true;
        error = currentErrorText();
    }
    if (failed) {
        closeDialog();
        showError(QStringLiteral("Error processing file: ") + error);
    }
    co_return stored;
}

// Second pass on the vault copy: OCR under its own progress dialog, then the view confirms the
// fields. A declined confirmation stores only the raw text. A confirmed one stores fields, text
// and date, and may change the kind through _store. An OCR failure is a warning; any other failure
// is an error notice.
QCoro::Task<void> UploadPipeline::_runOcrAndParse(FileItem item, QString file)
{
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
        if (!info.exists()) {
            showError(QStringLiteral("File not found: ") + file + QStringLiteral("\n\nThe file may have been moved or deleted."),
                   5000);
            co_return;
        }
        DebugLog::write(QStringLiteral("📄 Running OCR on file: ") + file);
        DebugLog::write(QStringLiteral("📄 File exists: ") + boolText(info.exists()));
        DebugLog::write(QStringLiteral("📄 File size: ") + QString::number(info.size()) + QStringLiteral(" bytes"));
        if (!isViewShown())
            co_return;

        dialog = m_view->showProgressDialog(QStringLiteral("Running OCR..."));
        dialogOpen = true;

        QString text;
        bool ocrFailed = false;
        QString ocrError;
        try {
            auto extract = m_ocr->extractText(file);
            text = co_await extract;
            DebugLog::write(QStringLiteral("✅ OCR completed successfully. Text length: ") + QString::number(text.size()));
        } catch (...) {
            ocrFailed = true;
            ocrError = currentErrorText();
        }
        if (ocrFailed) {
            DebugLog::write(QStringLiteral("❌ OCR error: ") + ocrError);
            closeDialog();
            showNotice(UploadNotice::warning(QStringLiteral("OCR failed: ") + ocrError
                                              + QStringLiteral("\n\nMake sure Tesseract is installed and in PATH, or "
                                                               "set a custom path in Settings."),
                                          5000));
            co_return;
        }

        const DocumentReader::Reading reading = _read(text);
        closeDialog();
        if (!isViewShown())
            co_return;

        auto confirm = m_view->confirmDocument(text, reading.fields, reading.kind);
        const std::optional<ConfirmAnswer> confirmed = co_await confirm;
        const std::optional<ParsedFields> answer =
            confirmed ? std::optional<ParsedFields>(confirmed->fields) : std::nullopt;
        if (!answer) {
            FileItem::Changes textOnly;
            textOnly.rawText = text;
            auto updating = m_fileItems.updateItem(item.copyWith(textOnly));
            co_await updating;
            auto loading = _loadItems();
            co_await loading;
            co_return;
        }

        // A confirmed date replaces the one chosen at upload; without one the item keeps its
        // first-pass date.
        const QDate serviceDate = answer->detectedDate() ? answer->detectedDate()->date() : item.serviceDate();
        FileItem::Changes changes;
        changes.parsed = *answer;
        changes.rawText = text;
        changes.serviceDate = serviceDate;
        // confirmed is set whenever answer is, so it is known to hold a value here.
        auto storing = _store(item.copyWith(changes), confirmed->kind);
        co_await storing;
        auto loading = _loadItems();
        co_await loading;
        // Only a confirmed save notifies, with a count of one.
        m_notifications.pushUploadAndParsingComplete(1);
        showNotice(UploadNotice::info(confirmed->kind == DocumentKind::Eob ? QStringLiteral("EOB saved successfully")
                                                                         : QStringLiteral("Bill saved successfully")));
    } catch (...) {
        failed = true;
        error = currentErrorText();
    }
    if (failed) {
        // Only our own dialog: the confirm dialog has closed by the time anything here can fail.
        closeDialog();
        showError(QStringLiteral("Error during OCR: ") + error);
    }
}

// Runs the files in order and checks for cancellation before each one. Progress is pushed to the
// batch and view before and after each file. With two or more stored items, it adds a batch item
// that lists their ids. Returns the stored count, on cancellation too.
QCoro::Task<int> UploadPipeline::_processBatchFiles(std::shared_ptr<UploadBatch> batch)
{
    const QString batchId = batch->id();
    const QStringList files = batch->files();
    const int total = int(files.size());
    QList<FileItem> storedItems;
    int processed = 0;

    for (const QString &file : files) {
        // Items already stored stay; on this exit no batch item, notification or reload follows.
        if (isCancelled(batchId)) {
            batch->markError(QStringLiteral("Upload cancelled by user"));
            rebuildView();
            m_stopRequested.remove(batchId);
            co_return int(storedItems.size());
        }
        try {
            if (isViewShown()) {
                batch->updateProgress(processed, total);
                m_view->rebuild();
            }
            auto one = _processFileInBatch(file, batchId);
            const std::optional<FileItem> stored = co_await one;
            if (stored)
                storedItems.append(*stored);
            ++processed;
            if (isViewShown()) {
                batch->updateProgress(processed, total);
                m_view->rebuild();
            }
        } catch (...) {
            DebugLog::write(QStringLiteral("Error processing file ") + file + QStringLiteral(": ") + currentErrorText());
        }
    }

    // Example: members dated March, January and February give the batch item the January date. If
    // any member lacks parsed fields, the batch item has none; otherwise it gets an empty set.
    if (storedItems.size() >= 2) {
        try {
            QDate serviceDate = storedItems.first().serviceDate();
            bool allParsed = true;
            QStringList memberIds;
            for (const FileItem &stored : storedItems) {
                serviceDate = std::min(serviceDate, stored.serviceDate());
                allParsed = allParsed && stored.parsed().has_value();
                memberIds.append(stored.id());
            }
            const FileItem batchItem(FileItem::Fields{
                .id = newId(),
                .name = QStringLiteral("Bulk Upload (") + QString::number(storedItems.size()) + QStringLiteral(" files)"),
                .type = QStringLiteral("batch"),
                .path = FileItem::batchPathFor(batchId),
                .serviceDate = serviceDate,
                .uploadDate = QDateTime::currentDateTime(),
                .views = 0,
                .rawText = std::nullopt,
                .parsed = allParsed ? std::optional<ParsedFields>(ParsedFields()) : std::nullopt,
                .batchId = batchId,
                .batchFileIds = memberIds,
            });
            auto adding = m_fileItems.addItem(batchItem);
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
    // One notification for the whole batch, with the count of stored files.
    if (!storedItems.isEmpty())
        m_notifications.pushUploadAndParsingComplete(int(storedItems.size()));
    auto loading = _loadItems();
    co_await loading;
    // The stop request is removed on both the finished and the cancelled exit; the cancelled flag
    // stays until _clearAllBatches.
    m_stopRequested.remove(batchId);
    co_return int(storedItems.size());
}

// The same steps as _processFile, without dialogs or confirmation: the item is added with the
// batch id, then its OCR reading is stored directly. Returns nullopt when adding failed. Otherwise
// it returns the updated item if the second pass succeeded, else the item first stored.
QCoro::Task<std::optional<FileItem>> UploadPipeline::_processFileInBatch(QString file, QString batchId)
{
    std::optional<FileItem> stored;
    QString copy;
    QString kind;
    bool failed = false;
    QString error;
    try {
        if (!QFileInfo(file).isFile())
            throw AppException(QStringLiteral("Source file does not exist: ") + file);
        kind = kindOfFile(file);
        QDate serviceDate = QDate::currentDate();
        std::optional<ParsedFields> parsed;
        DocumentKind documentKind = m_documentKind.value_or(DocumentKind::Bill);

        if (isRecognised(kind)) {
            bool ocrFailed = false;
            QString ocrError;
            try {
                auto firstPass = recognise(file);
                const FirstPass pass = co_await firstPass;
                parsed = pass.parsed;
                serviceDate = pass.serviceDate;
                documentKind = pass.kind;
            } catch (...) {
                ocrFailed = true;
                ocrError = currentErrorText();
            }
            if (ocrFailed) {
                DebugLog::write(QStringLiteral("⚠️ OCR failed during batch processing: ") + ocrError);
                parsed.reset();
                serviceDate = QDate::currentDate();
            }
        }

        auto copying = copyIntoVault(serviceDate, file);
        copy = co_await copying;
        if (!QFileInfo::exists(copy))
            throw AppException(QStringLiteral("Failed to copy file: ") + copy);

        const FileItem item(FileItem::Fields{
            .id = newId(),
            .name = QFileInfo(file).fileName(),
            .type = kind,
            .path = copy,
            .serviceDate = serviceDate,
            .uploadDate = QDateTime::currentDateTime(),
            .views = 0,
            .rawText = std::nullopt,
            .parsed = parsed,
            .batchId = batchId,
            .batchFileIds = std::nullopt,
            .kind = documentKind,
        });
        auto adding = m_fileItems.addItem(item);
        stored = co_await adding;
    } catch (...) {
        failed = true;
        error = currentErrorText();
    }
    if (failed) {
        DebugLog::write(QStringLiteral("Error processing file in batch: ") + error);
        co_return std::nullopt;
    }
    // A file kind without OCR is finished once stored.
    if (!isRecognised(kind))
        co_return stored;

    std::optional<FileItem> updated;
    try {
        auto extract = m_ocr->extractText(copy);
        const QString text = co_await extract;
        const DocumentReader::Reading reading = _read(text);
        const ParsedFields &parsed = reading.fields;
        // Without a detected date the first-pass date stays.
        const QDate serviceDate = parsed.detectedDate() ? parsed.detectedDate()->date() : stored->serviceDate();
        FileItem::Changes changes;
        changes.parsed = parsed;
        changes.rawText = text;
        changes.serviceDate = serviceDate;
        auto storing = _store(stored->copyWith(changes), reading.kind);
        updated = co_await storing;
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ OCR failed for ") + stored->name() + QStringLiteral(": ") + currentErrorText());
    }
    co_return updated ? updated : stored;
}

// Flags the id as cancelled. An unfinished batch also gets a stop request and is shown as failed
// at once. The loop only stops before its next file, so the file in progress still finishes.
void UploadPipeline::_cancelBatch(UploadBatch &batch)
{
    m_cancelledBatchIds.insert(batch.id(), true);
    if (!batch.isComplete()) {
        m_stopRequested.insert(batch.id());
        batch.markError(QStringLiteral("Upload cancelled"));
    }
    rebuildView();
}

// Only finished batches leave the list. Running ones stay, and m_stopRequested still stops those
// already cancelled after their flags are cleared.
void UploadPipeline::_clearAllBatches()
{
    m_uploadBatches.removeIf([](const std::shared_ptr<UploadBatch> &batch) { return batch->isComplete(); });
    m_cancelledBatchIds.clear();
    rebuildView();
}

// Reloads with the view's search text and hides batch members; the view then reapplies its date
// filter and redraws. A result arriving after the view is gone is dropped. A failure empties the
// shown list.
QCoro::Task<void> UploadPipeline::_loadItems()
{
    auto self = shared_from_this();
    bool failed = false;
    QString error;
    try {
        // Without a view the search runs with an empty query.
        const QString query = m_view ? m_view->searchText() : QString();
        auto search = m_fileItems.searchItems(query);
        const QList<FileItem> items = co_await search;
        if (!isViewShown())
            co_return;
        m_allItems = withoutBatchMembers(items);
        m_view->applyDateFilter();
        m_view->rebuild();
    } catch (...) {
        failed = true;
        error = currentErrorText();
    }
    if (failed) {
        DebugLog::write(QStringLiteral("Error loading items: ") + error);
        if (isViewShown()) {
            m_allItems.clear();
            m_view->clearDisplayedItems();
            m_view->rebuild();
        }
    }
}

// The kind chosen in the view, which may be unset, goes to the reader along with the text.
DocumentReader::Reading UploadPipeline::_read(const QString &text) const
{
    return DocumentReader(m_parsing).read(text, m_documentKind);
}

// A plain update when the read kind matches the item's; otherwise DocumentKindService converts the
// item and its result is returned as the stored item.
QCoro::Task<FileItem> UploadPipeline::_store(FileItem item, DocumentKind kind)
{
    if (item.kind() == kind) {
        auto updating = m_fileItems.updateItem(item);
        co_await updating;
        co_return item;
    }
    DocumentKindService kinds(m_fileItems);
    auto converting = kinds.convertItem(item, kind);
    co_return co_await converting;
}
