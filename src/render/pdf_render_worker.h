#pragma once

#include "render/text_layer_lines.h"

#include <QByteArray>
#include <QList>
#include <QPdfDocument>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdio>
#include <optional>

/// The PDF engine behind a line protocol, run in a process of its own so that a document which
/// makes the engine spin or eat memory can be abandoned by killing the process.
///
/// Started as `tallywick-render [--memory-mb N] [--cpu-seconds N] FILE`, it answers
///   "pages N" once the file is open, or "error MESSAGE" (and ends),
/// then reads one request per line:
///   "size P"                      -> "size W H"            (page P, 1-based, in points)
///   "render P DPI grey|colour"    -> "png BYTES W H" + BYTES of PNG data
///   "grey P DPI"                  -> "grey BYTES W H RES" + BYTES of 8-bit grey pixels (rows
///                                    without padding): the page as "render" draws it, at RES
///                                    pixels per inch
///   "fit P W H"                   -> "raw BYTES W H" + BYTES of 32-bit RGB pixels (0xffRRGGBB
///                                    in the machine's byte order, rows without padding): the
///                                    page with its proportions, as large as fits in W x H

///   "text P"                      -> "text BYTES" + BYTES of UTF-8 (the page's text layer)
///   "words P"                     -> "words BYTES" + BYTES of UTF-8: the page's text as "text"
///                                    gives it, a NUL, the page's size in points ("W H") on a
///                                    line, then one line per word: its box in points
///                                    ("LEFT TOP WIDTH HEIGHT", y growing downwards), a space and
///                                    the word
///   "quit" or end of input        -> ends
/// A request that fails answers "error MESSAGE" and the worker stays ready.
class PdfRenderWorker {
public:
    /// Pixels one rendered page may have at most; larger pages are rendered at a lower resolution.
    static constexpr qint64 kMaxPagePixels = 40'000'000;
    /// Longest side of a rendered page in pixels (the image and OCR libraries stop there).
    static constexpr int kMaxPageSide = 32'000;

    PdfRenderWorker();

    /// Opens the document; an empty text on success, else why it failed.
    QString open(const QString &path);
    int pageCount() const { return m_document.pageCount(); }
    /// The page's size in points; none for a page that does not exist.
    std::optional<QSizeF> pageSize(int page) const;
    /// The page as PNG at `dpi` (less for a page over the pixel limits). Throws nothing: the
    /// error text comes back through `error`.
    QByteArray renderPng(int page, int dpi, bool colour, QSize *renderedSize, QString *error);
    /// The page on white paper at `dpi` (less for a page over the pixel limits), in colour or in
    /// grey levels; a null image and the reason in `error` when it cannot be rendered.
    QImage renderAt(int page, int dpi, bool colour, QString *error);

    /// The page in colour on white paper, with its proportions, as large as fits in `box`; a null
    /// image and the reason in `error` when it cannot be rendered.
    QImage renderFitted(int page, QSize box, QString *error);

    /// The page's text layer in reading order: words regrouped into lines by their boxes, lines
    /// from top to bottom, an empty line where a wider gap parts two lines. Empty for a page
    /// without text; none for a page that does not exist.
    std::optional<QString> pageText(int page);
    /// The page's text as pageText gives it, and its words with their boxes.
    struct PageReading {
        QString text;
        QSizeF size;
        QList<TextLayerLines::Word> words;
    };
    /// None for a page that does not exist.
    std::optional<PageReading> pageReading(int page);
    /// The "words" answer's bytes for a reading.
    static QByteArray encodeReading(const PageReading &reading);

    /// The pixel size of a page of `points` at `dpi`, scaled down to the limits above; empty for
    /// a page without area.
    static QSize renderSize(QSizeF points, int dpi);
    /// The pixel size of a page of `points` with its proportions inside `box`; empty for a page
    /// without area.
    static QSize fittedSize(QSizeF points, QSize box);

    /// Answers requests from `in` on `out` until "quit" or the end of `in`. Returns the exit code.
    int serve(std::FILE *in, std::FILE *out);

private:
    QPdfDocument m_document;
};
