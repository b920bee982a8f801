#pragma once

#include "services/pdf/abandonable_job_runner.h"

#include <QDialog>
#include <QStringList>

#include <chrono>
#include <memory>

class PdfPageRenderer;
class PreviewPageLoader;
class PreviewPager;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

/// What the two preview dialogs share: a modal box with a header (picture-library icon, title,
/// close button), a body that shows a spinner until the first file is prepared, an empty state or
/// the page view, and a navigation bar each dialog builds its own way. Loading starts when the
/// dialog is first shown; pages appear as their files are prepared.
class FilePreviewFrame : public QDialog {
    Q_OBJECT
public:
    /// A file whose preparation takes longer is shown as failed and its work abandoned.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit {10000};

    /// Replaces the in-process PDF rasteriser; call before the dialog is shown.
    void setPdfRenderer(std::shared_ptr<PdfPageRenderer> renderer);
    void setJobTimeLimit(std::chrono::milliseconds limit);

    /// The pages shown: one per picture and one per page of a PDF, once they are counted.
    int pageCount() const;
    int currentIndex() const;
    /// True until the pages are counted and the first one has been handled.
    bool isLoading() const;
    /// Moves to the page when 0 <= index < pageCount(); otherwise does nothing.
    void _goToPage(int index);

    /// The loader exists once loading has started, the pager once the pages are counted.
    PreviewPageLoader *loader() const { return m_loader; }
    PreviewPager *pager() const { return m_pager; }
    /// "loading", "empty" or "pages".
    QString bodyState() const;

protected:
    FilePreviewFrame(
        QStringList paths, const QString &title, const QString &loadingText, const QString &emptyText, QWidget *parent);

    /// Builds the bar under the body once loading starts (nullptr for none).
    virtual QWidget *buildNavigationBar() = 0;
    /// The current page changed.
    virtual void updateNavigation() = 0;
    /// What the page counter says on the accessibility bus: "File 2 of 3", or, once a PDF gave
    /// several pages, "Page 3 of 5: statement.pdf, page 2 of 3".
    QString counterName(int index) const;

    void showEvent(QShowEvent *event) override;

    const QStringList m_paths;

private:
    void _loadImages();
    void buildPages();
    void updateBody();

    std::shared_ptr<PdfPageRenderer> m_renderer;
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
    PreviewPageLoader *m_loader = nullptr;
    PreviewPager *m_pager = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    QVBoxLayout *m_column = nullptr;
    bool m_started = false;
};
