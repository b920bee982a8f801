#pragma once

#include "base/stop_signal.h"
#include "models/file_item.h"
#include "models/upload_batch.h"
#include "services/intake/intake_store.h"
#include "services/intake/upload_pipeline_view.h"
#include "services/ocr/ocr_progress.h"
#include "services/parsing/document_reader.h"
#include "services/parsing/parsing_service.h"
#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BatchReadAhead;
class FileItemService;
class MyItemsController;
class NotificationService;
class OcrService;

/// Takes documents from the user to the store: one file through the single-file flow (ending with
/// the confirm dialog), several through the batch flow. Holds the dashboard's upload state and
/// shows everything through an UploadPipelineView. Made with create(): every running flow keeps
/// the pipeline alive until it ends, also after the screen went away.
class UploadPipeline : public std::enable_shared_from_this<UploadPipeline> {
public:
    /// Extensions offered by the file picker.
    static const QStringList kPickerExtensions;
    /// The notice after the user cancelled a single upload: nothing of it was kept.
    static inline const QString kNotAdded = QStringLiteral("Not added");

    static std::shared_ptr<UploadPipeline> create(FileItemService &fileItems, NotificationService &notifications,
        LocalVaultService vault, std::shared_ptr<OcrService> ocr, ParsingService parsing = {});
    UploadPipeline(const UploadPipeline &) = delete;
    UploadPipeline &operator=(const UploadPipeline &) = delete;
    ~UploadPipeline();

    /// The screen the pipeline reports to (nullptr: none; the pipeline then counts as not shown
    /// and finishes its work silently). A view detaches itself when destroyed.
    void setView(UploadPipelineView *view);
    UploadPipelineView *view() const { return m_view; }
    /// Every file is stored as this kind instead of the recognised one (none: recognise each).
    void setDocumentKind(std::optional<DocumentKind> kind) { m_store.setDocumentKind(kind); }

    // State read by the screen.
    /// Batches shown in the upload summary panel, newest last; updated in place.
    const QList<std::shared_ptr<UploadBatch>> &uploadBatches() const { return m_uploadBatches; }
    /// Batch ids the user cancelled.
    const QHash<QString, bool> &cancelledBatchIds() const { return m_cancelledBatchIds; }
    bool isProcessingDrop() const { return m_isProcessingDrop; }
    /// The last loaded list, batch members left out.
    const QList<FileItem> &allItems() const;
    /// The My items list the pipeline reloads after storing documents.
    MyItemsController &items() const { return *m_items; }

    // Entry points.
    /// Resolves the vault root (creating the default folders), then initialises OCR.
    QCoro::Task<void> _initializeServices();
    /// The upload cards: picker, then the files that exist in the order picked.
    QCoro::Task<void> _handleUploadFile();
    /// The window-wide drop target. Ignored while a dropped upload is processed.
    QCoro::Task<void> _handleFileDrop(QStringList files);
    /// One file: the single-file flow; two or more: a new batch. Returns the number of files
    /// stored (the command-line tool's exit code depends on it).
    QCoro::Task<int> _processBatch(QStringList files);
    /// The single-file flow. Returns the stored item, or none when nothing was stored.
    QCoro::Task<std::optional<FileItem>> _processFile(QString file);
    QCoro::Task<std::optional<FileItem>> _processSingleFile(QString file) { return _processFile(std::move(file)); }
    /// The upload summary panel's cancel: stops the batch before its next file.
    void _cancelBatch(UploadBatch &batch);
    /// Removes every ended batch from the panel and forgets the cancellations.
    void _clearAllBatches();
    /// Reloads the My items list with the screen's search text and has the screen redraw it.
    QCoro::Task<void> _loadItems();

    /// Batch documents and documents of no batch: the members are reached through their batch.
    static QList<FileItem> withoutBatchMembers(const QList<FileItem> &items);

    /// Why the text of a file could not be read, one entry per such file of this pipeline's
    /// uploads (the file was stored all the same). The command-line tool fails on them.
    const QStringList &readFailures() const { return m_readFailures; }
    /// The files of this pipeline's uploads that were not stored, each with why ("FILE: why"); a
    /// cancelled upload is not among them.
    const QStringList &storeFailures() const { return m_storeFailures; }
    /// The progress dialog's text for page `page` of `pageCount`; the text alone for one page.
    static QString pageProgressText(const QString &text, int page, int pageCount);

private:
    UploadPipeline(FileItemService &fileItems, NotificationService &notifications, LocalVaultService vault,
        std::shared_ptr<OcrService> ocr, ParsingService parsing);

    /// False when the user cancelled and the stored item was taken back.
    QCoro::Task<bool> _runOcrAndParse(FileItem item, QString file, QString pickedFile);
    /// Removes what the single-file flow stored of `item` and says "Not added".
    QCoro::Task<void> discardUpload(FileItem item);
    QCoro::Task<int> _processBatchFiles(std::shared_ptr<UploadBatch> batch);
    /// `cutShort` tells that a cancellation stopped the file's recognition. The first reading of
    /// file `index` comes from `readAhead`.
    QCoro::Task<std::optional<FileItem>> _processFileInBatch(
        QString file, QString batchId, bool *cutShort, std::shared_ptr<BatchReadAhead> readAhead, int index);

    /// Notes a file stored with empty fields because its pages could not be read reliably; the
    /// explanation the user sees.
    QString notRead(const QString &pickedFile);
    /// Page progress into the progress dialog `dialog` (whose text is `text`) and its cancel.
    OcrProgress dialogProgress(int dialog, QString text);
    /// Page progress into the batch's row and the batch's cancel.
    OcrProgress batchProgress(const QString &batchId);
    /// Notes a file whose text could not be read; the explanation the user sees.
    QString readFailed(const QString &pickedFile, const QString &readFile, const QString &error);

    bool isViewShown() const { return m_view && m_view->isShown(); }
    void rebuildView();
    void showNotice(UploadNotice notice);
    void showError(const QString &text, int durationMs = UploadNotice::kDefaultDurationMs);
    bool isCancelled(const QString &batchId) const;

    FileItemService &m_fileItems;
    NotificationService &m_notifications;
    LocalVaultService m_vault;
    std::shared_ptr<OcrService> m_ocr;
    IntakeStore m_store;
    UploadPipelineView *m_view = nullptr;

    QList<std::shared_ptr<UploadBatch>> m_uploadBatches;
    QHash<QString, bool> m_cancelledBatchIds;
    bool m_isProcessingDrop = false;
    std::unique_ptr<MyItemsController> m_items;
    // Cancellations of batches still running. Clearing the panel forgets cancelledBatchIds, but
    // a cancelled batch must still stop before its next file.
    QSet<QString> m_stopRequested;
    // Stops the recognition processes of a running batch at once when it is cancelled.
    QHash<QString, std::shared_ptr<StopSignal>> m_batchStops;
    QStringList m_readFailures;
    QStringList m_storeFailures;
};
