#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

/// Opens PDF documents and rasterises their pages. Every call blocks and may take long, so callers
/// run them on worker threads (see AbandonableJobRunner); implementations must accept calls from
/// several threads at once. A failure is reported in `error`, never thrown.
class PdfPageRenderer {
public:
    struct PageCount {
        int count = 0;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };
    struct Page {
        QImage image;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    virtual ~PdfPageRenderer() = default;

    /// The renderer the viewers use unless given another: one shared ProcessPdfPageRenderer, which
    /// renders in worker processes.
    static std::shared_ptr<PdfPageRenderer> makeDefault();

    /// Opens the document at the path and reads its page count.
    virtual PageCount pageCount(const QString &path) = 0;
    /// Opens the document and renders page `index` (from 0) whole into an ARGB image of exactly
    /// `size`: the page keeps its proportions, centred on a transparent margin, on white paper.
    virtual Page renderPage(const QString &path, int index, QSize size) = 0;
    /// Renders page `index` with its proportions so that its longer side is `longSide` pixels
    /// (the image is as large as the page needs, no margin).
    virtual Page renderPageFitted(const QString &path, int index, int longSide) = 0;
};
