#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class PdfPageRenderer;

/// Turns a document file into the bitmaps the viewers show: pictures decoded and bounded in size,
/// and the first page of a PDF rendered. Blocking; runs on worker threads. Decoding never needs
/// more memory than the bounded result plus the decoder's own limit (QImageReader refuses
/// allocations above its limit instead of trying them).
class PreviewImagePreparer {
public:
    /// The longer side of a prepared preview image.
    static constexpr int kPreviewCap = 1920;
    /// The viewer shows pictures at their decoded size up to this longer side; larger ones are
    /// decoded scaled down (so a 20000 x 20000 scan cannot take gigabytes).
    static constexpr int kViewerCap = 6144;

    struct Prepared {
        bool ok = false;
        QImage image; // at most kPreviewCap on its longer side
        QImage thumbnail; // a centred square crop, thumbnailSide wide
        bool timedOut = false;
        QString error; // why a failed file failed
    };

    /// The size an image is scaled to so that its longer side is `cap`, or the same size when both
    /// sides are within `cap`. Sides are rounded to the nearest pixel, halves away from zero.
    static QSize scaledSizeFor(QSize original, int cap);

    /// Whether the file is handled as a PDF: its name ends in ".pdf" (any case) or its content
    /// starts with the PDF signature.
    static bool isPdfFile(const QString &path);

    /// Prepares one file of a preview: missing, empty and undecodable files fail with the debug
    /// log lines of the preview dialogs; a PDF gives its page `pdfPage` (from 0). When thumbnailSide
    /// is above 0 a square thumbnail is made as well; with `thumbnailOnly` a PDF page is rendered
    /// only as large as its thumbnail needs, and `image` is left null.
    static Prepared prepare(
        const QString &path, PdfPageRenderer &renderer, int thumbnailSide, int pdfPage = 0, bool thumbnailOnly = false);

    /// How many pages a preview shows for the file: a PDF's page count, 1 for anything else and
    /// for a PDF that cannot be opened (its one page then fails as it is prepared).
    static int pagesToShow(const QString &path, PdfPageRenderer &renderer);

    /// Decodes a picture by its content, applying the orientation recorded in it, scaled down to
    /// `cap` on its longer side when larger. Returns a null image when nothing can decode it.
    static QImage decodeImage(const QString &path, int cap);

    /// A square crop of the image scaled to side x side: the top of a tall one, the middle of a
    /// wide one.
    static QImage squareThumbnail(const QImage &image, int side);
};
