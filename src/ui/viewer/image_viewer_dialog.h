#pragma once

#include "models/file_item.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QImage>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ElidingLabel;
class PdfPageRenderer;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ZoomPanView;

/// Shows one uploaded document: a picture decoded whole, or a PDF page by page at 1200 x 1600,
/// with the item's name, provider, page control, path, type, upload date and amount around it.
/// Decoding and rendering run on worker threads under a time limit; a result is applied only
/// while the dialog is open, and only the newest page request decides what is shown.
class ImageViewerDialog : public QDialog {
    Q_OBJECT
public:
    static inline const QSize kPdfPageSize {1200, 1600};
    static constexpr std::chrono::milliseconds kDefaultTimeLimit {10000};

    ImageViewerDialog(const FileItem &item, const QString &path, QWidget *parent = nullptr);

    /// Corrects the document's fields (the edit dialog over `parent`); finishes with the document
    /// as stored afterwards, or none when nothing was stored.
    using EditAction = std::function<QCoro::Task<std::optional<FileItem>>(QWidget *parent, FileItem item)>;
    /// Shows "Edit details…" in the header, which runs `edit` and shows the stored fields after it.
    void setEditAction(EditAction edit);
    QPushButton *editButton() const { return m_editButton; }

    /// Replaces the in-process PDF rasteriser; call before the dialog is shown.
    void setPdfRenderer(std::shared_ptr<PdfPageRenderer> renderer);
    void setJobTimeLimit(std::chrono::milliseconds limit);

    bool isLoading() const { return m_isLoading; }
    const QImage &decodedImage() const { return m_decodedImage; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    bool isPdf() const { return m_isPdf; }
    /// "loading", "error", "empty" or "image".
    QString contentState() const;

    void _loadImage();
    void _loadPdfPage(int index);

    ZoomPanView *view() const { return m_view; }
    QWidget *pageControl() const { return m_pageControl; }
    QToolButton *previousPageButton() const { return m_previousPage; }
    QToolButton *nextPageButton() const { return m_nextPage; }
    QLabel *pageCounter() const { return m_pageCounter; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildContent();
    QWidget *buildFooter();
    void refresh();
    QString timeLimitText() const;
    QCoro::Task<void> editDetails();

    FileItem m_item;
    const QString m_path;
    std::shared_ptr<PdfPageRenderer> m_renderer;
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    bool m_started = false;
    quint64 m_pageRequest = 0; // the newest page render; older ones are dropped when they end

    bool m_isLoading = true;
    QImage m_decodedImage;
    std::optional<QString> m_errorMessage;
    int m_currentPage = 0;
    int m_totalPages = 0;
    bool m_isPdf = false;

    QStackedWidget *m_content = nullptr;
    QWidget *m_loadingPane = nullptr;
    QWidget *m_errorPane = nullptr;
    QWidget *m_emptyPane = nullptr;
    QLabel *m_errorText = nullptr;
    ZoomPanView *m_view = nullptr;
    QWidget *m_pageControl = nullptr;
    QToolButton *m_previousPage = nullptr;
    QToolButton *m_nextPage = nullptr;
    QLabel *m_pageCounter = nullptr;
    QPushButton *m_editButton = nullptr;
    ElidingLabel *m_providerLabel = nullptr;
    QLabel *m_amountLabel = nullptr;
    EditAction m_edit;
};
