#pragma once

#include "services/pdf/pdf_page_renderer.h"
#include "services/pdf/pdf_render_client.h"

#include <chrono>
#include <optional>
#include <utility>

class QThread;

/// Renders PDFs in render worker processes (PdfRenderClient): a document that sends the PDF engine
/// into an endless loop or makes it grow costs a process, killed at its time limit, never a thread
/// of this program, and later documents render as before.
///
/// The calls block their caller (a worker thread, see PdfPageRenderer) while a thread of this
/// renderer talks to the workers. One worker is always started ahead of need, so that opening a
/// document does not wait for a program to start, and the documents used last stay open for a
/// while, so that paging through one does not open it again.
class ProcessPdfPageRenderer : public PdfPageRenderer {
public:
    explicit ProcessPdfPageRenderer(
        PdfRenderLimits limits = {}, QString helperPath = PdfRenderClient::defaultHelperPath());
    ~ProcessPdfPageRenderer() override;
    ProcessPdfPageRenderer(const ProcessPdfPageRenderer &) = delete;
    ProcessPdfPageRenderer &operator=(const ProcessPdfPageRenderer &) = delete;

    PageCount pageCount(const QString &path) override;
    Page renderPage(const QString &path, int index, QSize size) override;
    Page renderPageFitted(const QString &path, int index, int longSide) override;

    /// Documents kept open between calls, beside those in use.
    static constexpr int kKeptOpen = 2;
    /// Documents not used for this long are closed.
    static constexpr std::chrono::milliseconds kKeepOpenFor {30'000};

private:
    class Host;
    Page _renderInBox(const QString &path, int index, QSize box);
    template <typename T, typename Work> std::pair<std::optional<T>, QString> _ask(const QString &path, Work work);

    QThread *m_thread = nullptr;
    Host *m_host = nullptr; // lives on m_thread
};
