#pragma once

#include "services/pdf/pdf_page_renderer.h"

/// The in-process rasteriser of QtPdf. It keeps no state: each call opens its own document on the
/// calling thread and closes it before returning, so one instance serves every thread.
class QtPdfPageRenderer : public PdfPageRenderer {
public:
    PageCount pageCount(const QString &path) override;
    Page renderPage(const QString &path, int index, QSize size) override;
    Page renderPageFitted(const QString &path, int index, int longSide) override;

    /// The page's pixel size inside `box` with its proportions kept; empty for an empty page.
    static QSize fittedSize(QSizeF pageSize, QSize box);
};
