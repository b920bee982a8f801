#pragma once

#include "models/upload_batch.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>

#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;

/// The uploads of this run at the top of My items: a header with the count of batches (and of
/// active ones), and when expanded the totals, one card per batch with its progress, a cancel
/// button while it runs, small previews of its first six files, and "Close" once all have ended.
/// Shows nothing while there is no batch.
class UploadSummaryPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPreviewSize = 64;
    static constexpr int kPreviewFiles = 6;

    explicit UploadSummaryPanel(QWidget *parent = nullptr);

    /// The dashboard's batches, read again on every call; the pipeline updates them in place.
    void setBatches(const QList<std::shared_ptr<UploadBatch>> &batches);
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    /// The previews made so far: batch id → one image per file (null: no preview).
    const QHash<QString, QList<QImage>> &batchThumbnails() const { return m_batchThumbnails; }
    bool isLoadingThumbnails(const QString &batchId) const { return m_thumbnailsLoading.contains(batchId); }
    QString headerText() const;

    /// Exactly 64 × 64 (aspect ratio not kept) for image files; null for others and failures.
    static QImage makePreview(const QString &path);
    /// The name after the last "\" or "/".
    static QString fileName(const QString &path);

Q_SIGNALS:
    void clearAllRequested();
    void cancelRequested(const std::shared_ptr<UploadBatch> &batch);
    void batchTapped(const std::shared_ptr<UploadBatch> &batch);

private:
    void rebuild();
    void _loadBatchThumbnails(const std::shared_ptr<UploadBatch> &batch);
    QWidget *buildStats();
    QWidget *buildBatchCard(int index, const std::shared_ptr<UploadBatch> &batch);
    QWidget *buildFileTile(const std::shared_ptr<UploadBatch> &batch, int fileIndex, QWidget *parent);

    QList<std::shared_ptr<UploadBatch>> m_batches;
    QSet<QString> m_seenIds;
    bool m_isExpanded = false;
    QHash<QString, QList<QImage>> m_batchThumbnails;
    QSet<QString> m_thumbnailsLoading;
    QLabel *m_title;
    QLabel *m_activePill;
    QToolButton *m_expandButton;
    QToolButton *m_closeButton;
    QWidget *m_content;
    QVBoxLayout *m_contentLayout;
};
