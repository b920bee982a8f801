/*
 * Lays report content out against a paint device and draws it later. Text is broken into lines
 * once by QTextLayout and kept as a LaidText; text and tables become Blocks that carry their
 * height and a closure that paints them at a given position; paintPage places a header, a footer,
 * a middle of blocks and a tail on one page. Blocks capture their laid text by shared pointer and
 * by value, so they can be kept and painted after the call that built them. The middle is passed
 * as a function of width because paintPage may lay it out several times while searching for a
 * scale that fits.
 */
#include "services/reports/report_layout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

// Computed once per process by the static initializer. When Liberation Sans is not registered, its
// four faces are loaded from the system font directory; if that directory holds none of them,
// QFont falls back to Arial and then Helvetica, in the list's order.
QStringList fontFamilies()
{
    // Helvetica metrics: Liberation Sans where it is installed (or loadable), Arial on Windows.
    static const QStringList families = [] {
        const QString liberation = QStringLiteral("Liberation Sans");
        if (!QFontDatabase::families().contains(liberation)) {
            const QString dir = QStringLiteral("/usr/share/fonts/truetype/liberation2/");
            for (const char *file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                     "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"})
                QFontDatabase::addApplicationFont(dir + QLatin1String(file));
        }
        return QStringList {liberation, QStringLiteral("Arial"), QStringLiteral("Helvetica")};
    }();
    return families;
}

} // namespace

QFont ReportLayout::font(int pointSize, bool bold, bool italic)
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPointSize(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    // Hinting is turned off, so glyph shapes and advances are not fitted to a pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void ReportLayout::LaidText::draw(QPainter &p, QPointF at, const QColor &color) const
{
    p.setPen(color);
    // Lines past `visible` were laid out but are not drawn; each line draws at its own laid-out
    // position, offset by `at`.
    for (int i = 0; i < visible; ++i)
        layout->lineAt(i).draw(&p, at);
}

ReportLayout::LaidText ReportLayout::layText(
    QString text, const QFont &font, qreal width, Qt::Alignment align, int maxLines) const
{
    // OCR text carries line breaks and tabs; QTextLayout only breaks at the Unicode separator.
    text.remove(QLatin1Char('\r'));
    // For example, "a\r\nb\tc" becomes "a", a line separator, then "b c".
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    LaidText out;
    out.layout = std::make_shared<QTextLayout>(text, font, m_device);
    QTextOption option(align);
    // A word longer than the width is broken mid-word rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        // A zero or negative width is raised to one unit, so the layout still advances through the
        // text.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        // Every line must be created for the layout to finish, but only the first maxLines (all of
        // them when it is zero) advance y and count toward visible, height and naturalWidth. With
        // maxLines 2 and five lines, height is the sum of the first two lines' heights.
        if (maxLines == 0 || out.visible < maxLines) {
            y += line.height();
            ++out.visible;
            out.naturalWidth = std::max(out.naturalWidth, line.naturalTextWidth());
        }
    }
    out.layout->endLayout();
    out.height = y;
    return out;
}

/// Flag type names are single long words; when one is wider than its cell it breaks after an
/// underscore ("UNBUNDLING_" / "SUSPECT") instead of in the middle of a word.
QString ReportLayout::breakAtUnderscores(const QString &text, const QFont &font, qreal width) const
{
    const QFontMetricsF fm(font, m_device);
    // Text that already fits, or that has no underscore, comes back unchanged.
    if (fm.horizontalAdvance(text) <= width || !text.contains(QLatin1Char('_')))
        return text;
    QStringList pieces;
    qsizetype start = 0;
    // Each piece keeps its trailing underscore, so "A_B_C" splits into "A_", "B_" and "C".
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('_')) {
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    if (start < text.size())
        pieces << text.mid(start);
    QString out;
    QString line;
    // Greedy packing: a piece joins the current line unless that makes the line wider than width.
    // A piece that is wider than width on its own still gets a line to itself, unbroken here, and
    // is left for the layout to wrap.
    for (const QString &piece : pieces) {
        if (!line.isEmpty() && fm.horizontalAdvance(line + piece) > width) {
            out += line + QChar::LineSeparator;
            line.clear();
        }
        line += piece;
    }
    return out + line;
}

ReportLayout::Block ReportLayout::textBlock(const QString &text, int pointSize, bool bold, bool italic,
    const QColor &color, qreal width, Qt::Alignment align, int maxLines) const
{
    const LaidText laid = layText(text, font(pointSize, bold, italic), width, align, maxLines);
    // The closure copies the LaidText, whose layout is shared, so the Block stays drawable after
    // this call returns.
    return Block {laid.height, [laid, color](QPainter &p, QPointF at) { laid.draw(p, at, color); }};
}

ReportLayout::Block ReportLayout::table(const QString &title, const std::vector<qreal> &flex,
    std::vector<Cell> headerRow, std::vector<std::vector<Cell>> rows, const std::vector<QColor> &rowFills, qreal width,
    const TableStyle &style) const
{
    // Columns share the width in proportion to flex. For example, flex {2, 1.5, 3, 1} sums to 7.5,
    // so on a 487.28-point width the first column is 129.9 points and its text is 16 points
    // narrower, for the padding on both sides. The flex values must sum to a positive number.
    qreal flexSum = 0;
    for (qreal f : flex)
        flexSum += f;
    std::vector<qreal> colWidth;
    for (qreal f : flex)
        colWidth.push_back(width * f / flexSum);
    const qreal pad = pt(8);

    Block titleBlock;
    if (!title.isEmpty()) {
        titleBlock = textBlock(title, 16, true, false, style.titleColor, width);
        titleBlock.height += pt(12);
    }

    // The header becomes row 0, so rowFills[r - 1] pairs each body row with its fill. rowFills
    // needs one entry per body row, and no row may have more cells than flex has entries.
    rows.insert(rows.begin(), std::move(headerRow));
    struct Row {
        std::vector<LaidText> cells;
        std::vector<QColor> colors;
        qreal height = 0;
        QColor fill;
    };
    // Held by shared pointer so that the paint closure, which is copied with the Block, shares one
    // laid-out table.
    auto laidRows = std::make_shared<std::vector<Row>>();
    laidRows->reserve(rows.size());
    qreal tableHeight = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        Row row;
        row.fill = r == 0 ? style.headerFill : rowFills[r - 1];
        qreal tallest = 0;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Cell &cell = rows[r][c];
            const qreal textWidth = colWidth[c] - 2 * pad;
            const QString text
                = cell.breakAtUnderscores ? breakAtUnderscores(cell.text, cell.font, textWidth) : cell.text;
            row.cells.push_back(layText(text, cell.font, textWidth, cell.align));
            row.colors.push_back(cell.color);
            tallest = std::max(tallest, row.cells.back().height);
        }
        // A row is as tall as its tallest cell plus the padding above and below.
        row.height = tallest + 2 * pad;
        tableHeight += row.height;
        laidRows->push_back(std::move(row));
    }

    const qreal titleHeight = titleBlock.height;
    const qreal line = pt(1);
    // Everything is captured by value, including titleBlock and the column widths, so the Block
    // does not depend on this call's locals.
    return Block {titleHeight + tableHeight, [=](QPainter &p, QPointF at) {
                      if (titleBlock.paint)
                          titleBlock.paint(p, at);
                      const qreal x0 = at.x();
                      const qreal y0 = at.y() + titleHeight;
                      qreal y = y0;
                      for (const Row &row : *laidRows) {
                          p.fillRect(QRectF(x0, y, width, row.height), row.fill);
                          qreal x = x0;
                          for (size_t c = 0; c < row.cells.size(); ++c) {
                              row.cells[c].draw(p, QPointF(x + pad, y + pad), row.colors[c]);
                              x += colWidth[c];
                          }
                          y += row.height;
                      }
                      // 1-point black lines around and between all cells.
                      p.setPen(QPen(Qt::black, line));
                      p.setBrush(Qt::NoBrush);
                      p.drawRect(QRectF(x0, y0, width, tableHeight));
                      qreal ly = y0;
                      // A rule is drawn at the lower edge of every row except the last, which the
                      // outer rectangle already covers; the column rules follow the same pattern.
                      for (size_t r = 0; r + 1 < laidRows->size(); ++r) {
                          ly += (*laidRows)[r].height;
                          p.drawLine(QPointF(x0, ly), QPointF(x0 + width, ly));
                      }
                      qreal lx = x0;
                      for (size_t c = 0; c + 1 < colWidth.size(); ++c) {
                          lx += colWidth[c];
                          p.drawLine(QPointF(lx, y0), QPointF(lx, y0 + tableHeight));
                      }
                  }};
}

void ReportLayout::paintPage(QPainter &painter, const Block &header, qreal gapAfterHeader,
    const std::function<std::vector<Block>(qreal)> &middle, const Block &tail, const Block &footer) const
{
    // All positions are in device units; pt converts the page's point geometry.
    const qreal left = pt(kMargin);
    const qreal top = pt(kMargin);
    const qreal width = pt(kPageWidth - 2 * kMargin);
    const qreal bottom = pt(kPageHeight - kMargin);

    // header and footer are painted without a check, so both must carry a paint function; only the
    // middle blocks and the tail may be plain space.
    header.paint(painter, QPointF(left, top));
    footer.paint(painter, QPointF(left, bottom - footer.height));

    const qreal middleTop = top + header.height + gapAfterHeader;
    // The floor of one point keeps the first scale positive, so width / lo stays finite even when
    // the header, footer and tail fill the page.
    const qreal available = std::max<qreal>(bottom - footer.height - tail.height - middleTop, pt(1));
    const auto total = [](const std::vector<Block> &blocks) {
        qreal h = 0;
        for (const auto &b : blocks)
            h += b.height;
        return h;
    };

    // Too tall for one page: scale the tables down as a whole rather than drop rows (the text
    // stays searchable and zoomable); they are laid out again at the wider width the scale
    // allows, so they still span the page. The totals below them keep their size.
    std::vector<Block> blocks = middle(width);
    qreal scale = 1.0;
    const qreal natural = total(blocks);
    if (natural > available) {
        // Example: blocks 1000 units tall with 800 available start at a scale of 0.8 and are laid
        // out 1.25 times wider. If the rewrapped text is still too tall at that scale, the scale
        // drops by 5% at a time until it fits.
        qreal lo = available / natural;
        std::vector<Block> fitting = middle(width / lo);
        while (total(fitting) * lo > available) { // wrapping is not strictly monotonic
            lo *= 0.95;
            fitting = middle(width / lo);
        }
        qreal hi = 1.0;
        // Three halvings between the fitting lo and 1.0 narrow the gap to an eighth. The best
        // fitting layout found is kept, so it does not have to be built again.
        for (int i = 0; i < 3; ++i) { // within 1/8 of the best scale; each step is a full layout
            const qreal mid = (lo + hi) / 2;
            std::vector<Block> candidate = middle(width / mid);
            if (total(candidate) * mid <= available) {
                lo = mid;
                fitting = std::move(candidate);
            } else {
                hi = mid;
            }
        }
        scale = lo;
        blocks = std::move(fitting);
    }

    painter.save();
    painter.translate(left, middleTop);
    // Blocks laid out at width / scale and drawn at scale fill exactly the page width.
    painter.scale(scale, scale);
    qreal y = 0;
    for (const auto &b : blocks) {
        if (b.paint)
            b.paint(painter, QPointF(0, y));
        y += b.height;
    }
    painter.restore();
    if (tail.paint)
        tail.paint(painter, QPointF(left, middleTop + y * scale));
}
