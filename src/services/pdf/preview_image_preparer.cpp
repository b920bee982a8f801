/*
 * Prepares preview bitmaps for one file on the calling thread. prepare rejects missing and empty
 * files, then sends PDFs (by name or by signature) to the renderer's fitted page render and
 * decodes other files with a size bound. Both paths meet in one image, from which an optional
 * square thumbnail is cut; the image is dropped when only the thumbnail is wanted.
 */
#include "services/pdf/preview_image_preparer.h"

#include "base/debug_log.h"
#include "services/pdf/pdf_page_renderer.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

QSize PreviewImagePreparer::scaledSizeFor(QSize original, int cap)
{
    const int w = original.width();
    const int h = original.height();
    if (w <= cap && h <= cap)
        return original;
    // Example with cap 1920: 4000 x 3000 has ratio 1.333 and becomes 1920 x 1440; 3000 x 4000 has
    // ratio 0.75 and becomes 1440 x 1920.
    const double ratio = static_cast<double>(w) / h;
    // Equal sides take the second return and give cap x cap.
    if (h < w)
        return {cap, static_cast<int>(std::lround(cap / ratio))};
    return {static_cast<int>(std::lround(ratio * cap)), cap};
}

bool PreviewImagePreparer::isPdfFile(const QString &path)
{
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Readers accept the signature anywhere in the first kilobyte.
    return file.read(1024).contains("%PDF-");
}

QImage PreviewImagePreparer::decodeImage(const QString &path, int cap)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling while decoding keeps memory near the bounded size. An invalid size, unknown before
    // reading, skips this step.
    if (size.isValid() && (size.width() > cap || size.height() > cap))
        reader.setScaledSize(scaledSizeFor(size, cap));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    // Catches readers that ignore the scaled size or could not report a size beforehand.
    if (image.width() > cap || image.height() > cap)
        image = image.scaled(scaledSizeFor(image.size(), cap), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The formats the painter draws fastest.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QImage PreviewImagePreparer::squareThumbnail(const QImage &image, int side)
{
    if (image.isNull() || side < 1)
        return {};
    const QImage filled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Documents say most at their top: tall pictures keep their top, wide ones their middle.
    return filled.copy((filled.width() - side) / 2, 0, side, side);
}

int PreviewImagePreparer::pagesToShow(const QString &path, PdfPageRenderer &renderer)
{
    if (!isPdfFile(path))
        return 1;
    const PdfPageRenderer::PageCount pages = renderer.pageCount(path);
    // A successful open with a count of 0 still shows one page, which then fails when prepared.
    return pages.ok() ? std::max(1, pages.count) : 1;
}

PreviewImagePreparer::Prepared PreviewImagePreparer::prepare(
    const QString &path, PdfPageRenderer &renderer, int thumbnailSide, int pdfPage, bool thumbnailOnly)
{
    Prepared result;
    const QFileInfo info(path);
    if (!info.exists()) {
        DebugLog::write(QStringLiteral("⚠️ File does not exist: ") + path);
        result.error = QStringLiteral("File does not exist");
        return result;
    }
    if (info.size() == 0) {
        DebugLog::write(QStringLiteral("⚠️ File is empty: ") + path);
        result.error = QStringLiteral("File is empty");
        return result;
    }
    QImage image;
    if (isPdfFile(path)) {
        // A thumbnail is the page's top square: three times its side as the longer side leaves the
        // page more than twice the thumbnail's width, sharp on a high-density screen.
        const int longSide = thumbnailOnly && thumbnailSide > 0 ? thumbnailSide * 3 : kPreviewCap;
        PdfPageRenderer::Page page = renderer.renderPageFitted(path, pdfPage, longSide);
        if (!page.ok()) {
            DebugLog::write(
                QStringLiteral("🔍 PDF page could not be rendered: ") + path + QStringLiteral(": ") + page.error);
            // Repeats the picture path's failure line, so both kinds of file log the same message.
            DebugLog::write(QStringLiteral("⚠️ Failed to decode image: ") + path);
            result.error = page.error;
            return result;
        }
        image = std::move(page.image);
    } else {
        image = decodeImage(path, kPreviewCap);
        if (image.isNull()) {
            DebugLog::write(QStringLiteral("⚠️ Failed to decode image: ") + path);
            result.error = QStringLiteral("Failed to decode image");
            return result;
        }
    }
    result.ok = true;
    if (thumbnailSide > 0)
        result.thumbnail = squareThumbnail(image, thumbnailSide);
    // With thumbnailOnly the result is ok but its image stays null.
    if (!thumbnailOnly)
        result.image = std::move(image);
    return result;
}
