/*
 * Serves a PDF document over a line protocol: serve parses each request's verb and 1-based page,
 * calls pageSize, renderAt, renderFitted, renderPng, pageText or pageReading, and answers with one
 * header line followed by exactly the byte count it announces. Every render goes through
 * renderOverWhite, with sizes from renderSize or fittedSize kept under kMaxPagePixels and
 * kMaxPageSide. pageReading rebuilds reading order from the engine's text and boxes, taking glyph
 * boxes as given when they match and measuring character ranges otherwise. Pages are 1-based here
 * and 0-based for the engine; open must succeed before any request.
 */
#include "render/pdf_render_worker.h"

#include "base/pdf_error_text.h"
#include "render/text_layer_lines.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfSelection>

#include <algorithm>
#include <cmath>

namespace {

// One line of at most `limit` bytes without its line break; none at the end of input.
std::optional<QByteArray> readLine(std::FILE *in, int limit = 4096)
{
    // Bytes past `limit` are dropped but still read up to the line break, so an overlong request
    // stays a single request; an empty line mid-stream comes back as an empty array, not as none.
    QByteArray line;
    for (;;) {
        const int c = std::fgetc(in);
        if (c == EOF)
            return line.isEmpty() ? std::nullopt : std::optional<QByteArray>(line);
        if (c == '\n')
            return line;
        if (line.size() < limit)
            line.append(char(c));
    }
}

void writeLine(std::FILE *out, const QByteArray &line)
{
    // Answers are single lines: a message must not break the protocol.
    QByteArray text = line;
    // Both break characters become spaces, so the reader can always take the answer up to the
    // first newline.
    text.replace('\n', ' ').replace('\r', ' ');
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void writeError(std::FILE *out, const QString &message)
{
    // Every failure answer starts with "error ", whichever request caused it.
    writeLine(out, "error " + message.toUtf8());
}

// Page `page` (1-based) rendered at `size` on white paper in `format`; null with `error` set when
// it cannot be.
QImage renderOverWhite(QPdfDocument &document, int page, QSize size, QImage::Format format, QString *error)
{
    // renderSize and fittedSize give an empty size for a page without area, so that case ends
    // here.
    if (size.isEmpty()) {
        *error = QStringLiteral("page ") + QString::number(page) + QStringLiteral(" has no size");
        return {};
    }
    const QImage rendered = document.render(page - 1, size);
    if (rendered.isNull()) {
        *error = QStringLiteral("page ") + QString::number(page) + QStringLiteral(" could not be rendered");
        return {};
    }
    // The rasteriser leaves the paper transparent; it is white.
    QImage image(size, format);
    if (image.isNull()) {
        *error = QStringLiteral("not enough memory for page ") + QString::number(page);
        return {};
    }
    image.fill(Qt::white);
    {
        // The painter is scoped so it finishes with the image before the image is returned.
        QPainter painter(&image);
        painter.drawImage(0, 0, rendered);
    }
    return image;
}

} // namespace

PdfRenderWorker::PdfRenderWorker() : m_document(nullptr)
{
}

QString PdfRenderWorker::open(const QString &path)
{
    // Loading replaces any document opened before.
    const QPdfDocument::Error error = m_document.load(path);
    if (error != QPdfDocument::Error::None)
        return PdfErrorText::reason(error);
    return {};
}

std::optional<QSizeF> PdfRenderWorker::pageSize(int page) const
{
    // Outside 1..pageCount gives none, which callers turn into "there is no page P".
    if (page < 1 || page > m_document.pageCount())
        return std::nullopt;
    return m_document.pagePointSize(page - 1);
}

std::optional<QString> PdfRenderWorker::pageText(int page)
{
    const std::optional<PageReading> reading = pageReading(page);
    if (!reading)
        return std::nullopt;
    return reading->text;
}

QByteArray PdfRenderWorker::encodeReading(const PageReading &reading)
{
    // The text never holds a NUL of its own: it ends where the words begin.
    QByteArray out = reading.text.toUtf8().replace('\0', ' ');
    out += '\0';
    // Two decimals, e.g. a Letter page gives "612.00 792.00".
    out += QByteArray::number(reading.size.width(), 'f', 2) + ' ' + QByteArray::number(reading.size.height(), 'f', 2)
        + '\n';
    // A word left empty after simplified() is skipped, so every word line carries text after its
    // box; e.g. box (72,100,30,12) and "Total" give "72.00 100.00 30.00 12.00 Total".
    for (const TextLayerLines::Word &word : reading.words) {
        const QByteArray text = word.text.simplified().toUtf8();
        if (text.isEmpty())
            continue;
        out += QByteArray::number(word.box.left(), 'f', 2) + ' ' + QByteArray::number(word.box.top(), 'f', 2) + ' '
            + QByteArray::number(word.box.width(), 'f', 2) + ' ' + QByteArray::number(word.box.height(), 'f', 2) + ' '
            + text + '\n';
    }
    return out;
}

std::optional<PdfRenderWorker::PageReading> PdfRenderWorker::pageReading(int page)
{
    if (page < 1 || page > m_document.pageCount())
        return std::nullopt;
    const QPdfSelection selection = m_document.getAllText(page - 1);
    const QString all = selection.text();
    // The engine breaks lines in the order the page draws them, which need not be the order a
    // reader sees; the boxes of its lines put them in place.
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    // Splits [from, to) of the page text into spans separated by whitespace (words) or by CR/LF
    // (lines), dropping spans that are only whitespace; e.g. "ab\r\n  \ncd" by lines gives "ab"
    // and "cd".
    const auto spansOf = [&all](qsizetype from, qsizetype to, bool words) {
        QList<Span> spans;
        qsizetype i = from;
        while (i < to) {
            while (i < to && (words ? all[i].isSpace() : (all[i] == QLatin1Char('\r') || all[i] == QLatin1Char('\n'))))
                ++i;
            const qsizetype start = i;
            while (i < to && !(words ? all[i].isSpace() : (all[i] == QLatin1Char('\r') || all[i] == QLatin1Char('\n'))))
                ++i;
            if (i > start && !all.mid(start, i - start).trimmed().isEmpty())
                spans.append({start, i - start});
        }
        return spans;
    };
    // Each measured box costs a reading of the whole page. Writers that place every glyph on its
    // own give one box per visible character with the page's text, in the text's order; their
    // boxes are used as they come (checked against a measured first and last line).
    const QList<QPolygonF> &bounds = selection.bounds();
    // Has one entry more than the text so that the index just past any span is valid; e.g. "a b"
    // gives 0, 1, 1, 2.
    QList<qsizetype> visibleBefore; // per character: how many visible characters precede it
    visibleBefore.reserve(all.size() + 1);
    qsizetype visible = 0;
    for (const QChar c : all) {
        visibleBefore.append(visible);
        if (!c.isSpace())
            ++visible;
    }
    visibleBefore.append(visible);
    // Glyph boxes are trusted only when their count equals the count of non-space characters
    // exactly.
    bool perCharacter = visible > 0 && bounds.size() == visible;
    // Maps a span to glyph indices visibleBefore[start] up to visibleBefore[end] and unites their
    // boxes; for "a b" the span of "b" covers glyph 1 only. A span without visible characters
    // gives a null rect.
    const auto hullOf = [&](const Span &span) {
        QRectF hull;
        for (qsizetype k = visibleBefore[span.start]; k < visibleBefore[span.start + span.length]; ++k)
            hull = hull.isNull() ? bounds[k].boundingRect() : hull.united(bounds[k].boundingRect());
        return hull;
    };
    // Asks the engine for the box of that character range, which costs a reading of the whole
    // page.
    const auto measureInPage = [&](const Span &span) {
        return m_document.getSelectionAtIndex(page - 1, int(span.start), int(span.length)).boundingRectangle();
    };
    const auto measure = [&](const Span &span) {
        return TextLayerLines::Word {
            all.mid(span.start, span.length).simplified(), perCharacter ? hullOf(span) : measureInPage(span)};
    };

    const QList<Span> lineSpans = spansOf(0, all.size(), false);
    if (perCharacter && !lineSpans.isEmpty()) {
        // Agreement means all four edges within 0.01 points; a mismatch on either the first or the
        // last line turns glyph boxes off for the whole page, so every box is measured instead.
        const auto agrees = [&](const Span &span) {
            const QRectF given = hullOf(span);
            const QRectF measured = measureInPage(span);
            const double slack = 0.01;
            return std::abs(given.left() - measured.left()) < slack && std::abs(given.top() - measured.top()) < slack
                && std::abs(given.right() - measured.right()) < slack
                && std::abs(given.bottom() - measured.bottom()) < slack;
        };
        perCharacter = agrees(lineSpans.first()) && agrees(lineSpans.last());
    }
    QList<TextLayerLines::Word> lines;
    for (const Span &span : lineSpans)
        lines.append(measure(span));
    QList<double> heights;
    for (const TextLayerLines::Word &line : lines)
        heights.append(line.box.height());
    std::sort(heights.begin(), heights.end());
    // The median line height: sorted heights 10, 11, 12, 40 give index 2, so 12.
    const double typical = heights.isEmpty() ? 0 : heights[heights.size() / 2];

    // Words are measured one by one only where a "line" turns out to span several. Elsewhere a
    // word's box is the hull of its glyphs, or, without glyph boxes, its share of the line's box
    // by characters (measuring each word would read the whole page again).
    QList<TextLayerLines::Word> units;
    PageReading reading;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Span &line = lineSpans[i];
        const QList<Span> wordSpans = spansOf(line.start, line.start + line.length, true);
        // A line over 1.6 times the typical height (40 against 19.2 in the example above) is taken
        // as several lines run together; its words are measured one by one and become units of
        // their own.
        if (lines[i].box.height() <= 1.6 * typical) {
            // The whole line is one unit for assembling the text; its words go only to
            // reading.words.
            units.append(lines[i]);
            const QRectF box = lines[i].box;
            for (const Span &word : wordSpans) {
                QRectF wordBox = perCharacter ? hullOf(word) : QRectF();
                // A word's share of the line by characters, spaces included: a line box at left
                // 100, 200 wide, 20 characters long, and a word starting 5 characters in and 4
                // long give left 150 and width 40.
                if (wordBox.isNull() && line.length > 0)
                    wordBox = QRectF(box.left() + box.width() * double(word.start - line.start) / double(line.length),
                        box.top(), box.width() * double(word.length) / double(line.length), box.height());
                reading.words.append({all.mid(word.start, word.length).simplified(), wordBox});
            }
            continue;
        }
        for (const Span &word : wordSpans) {
            units.append(measure(word));
            reading.words.append(units.last());
        }
    }
    // The text comes from the units (whole lines, or the words of a split line), not from
    // reading.words.
    reading.text = TextLayerLines::assemble(std::move(units));
    reading.size = m_document.pagePointSize(page - 1);
    return reading;
}

// Example: a 612 x 792 point page at 1200 dpi is 10200 x 13200, about 134.6 million pixels;
// shrinking by sqrt(40M / 134.6M), about 0.545, gives about 5559 x 7194. The negated comparisons
// also reject NaN sizes.
QSize PdfRenderWorker::renderSize(QSizeF points, int dpi)
{
    if (!(points.width() > 0) || !(points.height() > 0) || dpi <= 0)
        return {};
    double scale = dpi / 72.0;
    double width = points.width() * scale;
    double height = points.height() * scale;
    const double pixels = width * height;
    if (pixels > double(kMaxPagePixels)) {
        const double shrink = std::sqrt(double(kMaxPagePixels) / pixels);
        width *= shrink;
        height *= shrink;
    }
    const double side = std::max(width, height);
    // This cap matters for long thin pages: 72 x 36000 points at 72 dpi is under the pixel limit
    // but comes out 64 x 32000.
    if (side > kMaxPageSide) {
        width *= kMaxPageSide / side;
        height *= kMaxPageSide / side;
    }
    // Truncation never rounds up past either limit; each side is at least one pixel.
    return QSize(std::max(1, int(width)), std::max(1, int(height)));
}

// The smaller of the two scales keeps proportions; e.g. 612 x 792 points in a 400 x 400 box scale
// by about 0.505 to 309 x 400. Rounding is clamped so neither side leaves the box.
QSize PdfRenderWorker::fittedSize(QSizeF points, QSize box)
{
    if (!(points.width() > 0) || !(points.height() > 0) || box.isEmpty())
        return {};
    const double scale = std::min(box.width() / points.width(), box.height() / points.height());
    const int width = std::clamp(int(std::lround(points.width() * scale)), 1, box.width());
    const int height = std::clamp(int(std::lround(points.height() * scale)), 1, box.height());
    return {width, height};
}

QImage PdfRenderWorker::renderFitted(int page, QSize box, QString *error)
{
    const std::optional<QSizeF> points = pageSize(page);
    if (!points) {
        *error = QStringLiteral("there is no page ") + QString::number(page);
        return {};
    }
    // Fitted pages are always in colour.
    return renderOverWhite(m_document, page, fittedSize(*points, box), QImage::Format_RGB32, error);
}

QImage PdfRenderWorker::renderAt(int page, int dpi, bool colour, QString *error)
{
    const std::optional<QSizeF> points = pageSize(page);
    if (!points) {
        *error = QStringLiteral("there is no page ") + QString::number(page);
        return {};
    }
    // Grey levels carry all that text recognition uses.
    return renderOverWhite(
        m_document, page, renderSize(*points, dpi), colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8, error);
}

QByteArray PdfRenderWorker::renderPng(int page, int dpi, bool colour, QSize *renderedSize, QString *error)
{
    const QImage image = renderAt(page, dpi, colour, error);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes into `png`, which therefore holds the encoded image once the writer
    // succeeds.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Fast compression: the image lives only until it has been read.
    writer.setQuality(80);
    if (!writer.write(image)) {
        *error = QStringLiteral("page ") + QString::number(page) + QStringLiteral(" could not be encoded: ")
            + writer.errorString();
        return {};
    }
    *renderedSize = image.size();
    return png;
}

int PdfRenderWorker::serve(std::FILE *in, std::FILE *out)
{
    // End of input ends the loop with the same exit code as "quit".
    while (const std::optional<QByteArray> line = readLine(in)) {
        // simplified() collapses runs of whitespace, so "size   3" works; split always yields at
        // least one element, so first() exists even for an empty line.
        const QList<QByteArray> words = line->simplified().split(' ');
        const QByteArray &verb = words.first();
        if (verb == "quit")
            return 0;
        // A page is parsed only when a second word exists; otherwise ok stays false and every verb
        // but "quit" falls to "bad request".
        bool ok = words.size() >= 2;
        const int page = ok ? words[1].toInt(&ok) : 0;
        if (verb == "size" && ok) {
            const std::optional<QSizeF> size = pageSize(page);
            if (!size) {
                writeError(out, QStringLiteral("there is no page ") + QString::number(page));
                continue;
            }
            // The default number format gives at most six significant digits, e.g. "size 612 792".
            writeLine(out, "size " + QByteArray::number(size->width()) + ' ' + QByteArray::number(size->height()));
        } else if (verb == "render" && ok && words.size() == 4) {
            const int dpi = words[2].toInt(&ok);
            const QByteArray &mode = words[3];
            // Resolution must lie in 1..2400 and the mode be spelled exactly "grey" or "colour".
            if (!ok || dpi <= 0 || dpi > 2400 || (mode != "grey" && mode != "colour")) {
                writeError(out, QStringLiteral("bad request"));
                continue;
            }
            QSize size;
            QString error;
            const QByteArray png = renderPng(page, dpi, mode == "colour", &size, &error);
            if (png.isEmpty()) {
                writeError(out, error);
                continue;
            }
            // The reader takes the header line, then exactly that many PNG bytes.
            writeLine(out,
                "png " + QByteArray::number(png.size()) + ' ' + QByteArray::number(size.width()) + ' '
                    + QByteArray::number(size.height()));
            std::fwrite(png.constData(), 1, size_t(png.size()), out);
            std::fflush(out);
        } else if (verb == "grey" && ok && words.size() == 3) {
            const int dpi = words[2].toInt(&ok);
            if (!ok || dpi <= 0 || dpi > 2400) {
                writeError(out, QStringLiteral("bad request"));
                continue;
            }
            QString error;
            const QImage image = renderAt(page, dpi, false, &error);
            if (image.isNull()) {
                writeError(out, error);
                continue;
            }
            // Raw pixels: encoding the page costs more than the pipe does, and the reader writes
            // them out in a format Tesseract reads without decoding.
            const qint64 rowBytes = image.width();
            // The resolution the page came out at: less than asked for above the pixel limits.
            const int renderedDpi
                = std::clamp(int(std::lround(image.width() * 72.0 / pageSize(page)->width())), 1, dpi);
            writeLine(out,
                "grey " + QByteArray::number(rowBytes * image.height()) + ' ' + QByteArray::number(image.width()) + ' '
                    + QByteArray::number(image.height()) + ' ' + QByteArray::number(renderedDpi));
            for (int y = 0; y < image.height(); ++y)
                std::fwrite(image.constScanLine(y), 1, size_t(rowBytes), out);
            std::fflush(out);
        } else if (verb == "fit" && ok && words.size() == 4) {
            bool okWidth = false;
            bool okHeight = false;
            const QSize box(words[2].toInt(&okWidth), words[3].toInt(&okHeight));
            // The same limits as renderSize: each side at most kMaxPageSide and the area at most
            // kMaxPagePixels.
            if (!okWidth || !okHeight || box.isEmpty() || box.width() > kMaxPageSide || box.height() > kMaxPageSide
                || qint64(box.width()) * box.height() > kMaxPagePixels) {
                writeError(out, QStringLiteral("bad request"));
                continue;
            }
            QString error;
            const QImage image = renderFitted(page, box, &error);
            if (image.isNull()) {
                writeError(out, error);
                continue;
            }
            // Raw pixels: for a picture shown at once, encoding and decoding PNG would cost more
            // than the pipe does.
            const qint64 rowBytes = qint64(image.width()) * 4;
            writeLine(out,
                "raw " + QByteArray::number(rowBytes * image.height()) + ' ' + QByteArray::number(image.width()) + ' '
                    + QByteArray::number(image.height()));
            for (int y = 0; y < image.height(); ++y)
                std::fwrite(image.constScanLine(y), 1, size_t(rowBytes), out);
            std::fflush(out);
        } else if (verb == "text" && ok && words.size() == 2) {
            const std::optional<QString> text = pageText(page);
            if (!text) {
                writeError(out, QStringLiteral("there is no page ") + QString::number(page));
                continue;
            }
            const QByteArray utf8 = text->toUtf8();
            // The count is of UTF-8 bytes, not of characters.
            writeLine(out, "text " + QByteArray::number(utf8.size()));
            std::fwrite(utf8.constData(), 1, size_t(utf8.size()), out);
            std::fflush(out);
        } else if (verb == "words" && ok && words.size() == 2) {
            const std::optional<PageReading> reading = pageReading(page);
            if (!reading) {
                writeError(out, QStringLiteral("there is no page ") + QString::number(page));
                continue;
            }
            const QByteArray bytes = encodeReading(*reading);
            writeLine(out, "words " + QByteArray::number(bytes.size()));
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
            std::fflush(out);
        } else {
            // Also reached by a known verb with the wrong number of words or a page that is not a
            // number.
            writeError(out, QStringLiteral("bad request"));
        }
    }
    return 0;
}
