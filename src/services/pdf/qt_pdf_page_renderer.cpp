#include "services/pdf/qt_pdf_page_renderer.h"

#include "base/pdf_error_text.h"

#include <QDeadlineTimer>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace {
// QtPdf runs every document of the process under one lock. A document that sends the rasteriser
// into an endless loop (a page tree that contains itself does) therefore holds up every later
// call for good. Calls are tracked so that, once one has been inside for too long, the others
// fail at once with a clear error instead of queueing behind it.
constexpr qint64 kStuckAfterMs = 4000;
std::mutex s_inFlightMutex;
std::multiset<qint64> s_inFlight; // start times of the calls inside the rasteriser

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

class InFlight {
public:
    InFlight() : m_start(nowMs())
    {
        std::lock_guard lock(s_inFlightMutex);
        m_it = s_inFlight.insert(m_start);
    }
    ~InFlight()
    {
        std::lock_guard lock(s_inFlightMutex);
        s_inFlight.erase(m_it);
    }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;

private:
    qint64 m_start;
    std::multiset<qint64>::iterator m_it;
};

/// The error for a call that would wait behind a stuck one, or an empty text.
QString stuckError()
{
    std::lock_guard lock(s_inFlightMutex);
    if (!s_inFlight.empty() && nowMs() - *s_inFlight.begin() > kStuckAfterMs)
        return QStringLiteral("the PDF renderer is not responding (an earlier document has not finished)");
    return {};
}

/// Opens the document; on failure returns false and sets the error.
bool open(QPdfDocument &doc, const QString &path, QString *error)
{
    const QPdfDocument::Error loadError = doc.load(path);
    if (loadError != QPdfDocument::Error::None) {
        *error = PdfErrorText::viewerText(loadError);
        return false;
    }
    return true;
}

/// Renders the page into `target` (premultiplied ARGB) inside `area`, on white paper.
QString paintPage(QPdfDocument &doc, int index, QImage &target, QRect area)
{
    const QImage rendered = doc.render(index, area.size());
    if (rendered.isNull())
        return QStringLiteral("the page could not be rendered");
    QPainter painter(&target);
    painter.fillRect(area, Qt::white);
    painter.drawImage(area.topLeft(), rendered);
    return {};
}

/// Opens the document and hands it to `read`, which fills the result in; the document is closed
/// after. Fails without reading when the renderer is stuck or the document cannot be opened.
template <typename Result, typename Read> Result readOpenDocument(const QString &path, Read read)
{
    Result result;
    result.error = stuckError();
    if (!result.ok())
        return result;
    const InFlight inFlight;
    QPdfDocument doc(nullptr);
    if (!open(doc, path, &result.error))
        return result;
    read(doc, result);
    doc.close();
    return result;
}

/// Page `index` of the document drawn by `draw` into the result; fails as readOpenDocument does,
/// and when there is no such page.
template <typename Draw> PdfPageRenderer::Page renderOpenPage(const QString &path, int index, Draw draw)
{
    return readOpenDocument<PdfPageRenderer::Page>(path, [&](QPdfDocument &doc, PdfPageRenderer::Page &result) {
        if (index < 0 || index >= doc.pageCount())
            result.error = QStringLiteral("page %1 does not exist").arg(index + 1);
        else
            draw(doc, index, result);
    });
}

// Pages larger than this are refused rather than rendered (a hostile page size must not decide
// how much memory a render takes; the callers ask for at most a few thousand pixels anyway).
constexpr int kMaxSide = 8192;

} // namespace

QSize QtPdfPageRenderer::fittedSize(QSizeF pageSize, QSize box)
{
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0) || box.isEmpty())
        return {};
    const double scale = std::min(box.width() / pageSize.width(), box.height() / pageSize.height());
    const int w = std::clamp(static_cast<int>(std::lround(pageSize.width() * scale)), 1, box.width());
    const int h = std::clamp(static_cast<int>(std::lround(pageSize.height() * scale)), 1, box.height());
    return {w, h};
}

PdfPageRenderer::PageCount QtPdfPageRenderer::pageCount(const QString &path)
{
    return readOpenDocument<PageCount>(path, [](QPdfDocument &doc, PageCount &result) {
        result.count = doc.pageCount();
        if (result.count < 1)
            result.error = QStringLiteral("the document has no pages");
    });
}

PdfPageRenderer::Page QtPdfPageRenderer::renderPage(const QString &path, int index, QSize size)
{
    if (size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
        return Page {{}, QStringLiteral("invalid render size")};
    return renderOpenPage(path, index, [size](QPdfDocument &doc, int page, Page &result) {
        const QSize inner = fittedSize(doc.pagePointSize(page), size);
        if (inner.isEmpty()) {
            result.error = QStringLiteral("the page has no size");
            return;
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QRect area(QPoint((size.width() - inner.width()) / 2, (size.height() - inner.height()) / 2), inner);
        result.error = paintPage(doc, page, image, area);
        if (result.ok())
            result.image = std::move(image);
    });
}

PdfPageRenderer::Page QtPdfPageRenderer::renderPageFitted(const QString &path, int index, int longSide)
{
    if (longSide < 1 || longSide > kMaxSide)
        return Page {{}, QStringLiteral("invalid render size")};
    return renderOpenPage(path, index, [longSide](QPdfDocument &doc, int page, Page &result) {
        const QSize size = fittedSize(doc.pagePointSize(page), QSize(longSide, longSide));
        if (size.isEmpty()) {
            result.error = QStringLiteral("the page has no size");
            return;
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        result.error = paintPage(doc, page, image, QRect(QPoint(0, 0), size));
        if (result.ok())
            result.image = std::move(image);
    });
}
