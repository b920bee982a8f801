#include "services/parsing/layout_reader.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// The page's skew as a slope (vertical pixels per horizontal pixel), from the recogniser's own
// lines: it follows a tilted line of text, so the slope between a line's first and last word is
// the tilt. The median of the long lines keeps stray pairs out.
double skewOf(const PageWords &page)
{
    struct Ends {
        QPointF first, last;
    };
    QHash<quint64, Ends> ends;
    for (const OcrWord &w : page.words) {
        const quint64 key = (quint64(w.block) << 40) | (quint64(w.paragraph) << 20) | quint64(w.line);
        const QPointF c = QRectF(w.box).center();
        auto it = ends.find(key);
        if (it == ends.end())
            ends.insert(key, {c, c});
        else
            it->last = c;
    }
    const int minSpan = std::max(50, page.size.width() / 8);
    std::vector<double> slopes;
    for (const Ends &e : std::as_const(ends)) {
        const double dx = e.last.x() - e.first.x();
        if (dx >= minSpan)
            slopes.push_back((e.last.y() - e.first.y()) / dx);
    }
    if (slopes.empty())
        return 0;
    std::nth_element(slopes.begin(), slopes.begin() + qsizetype(slopes.size() / 2), slopes.end());
    const double median = slopes[slopes.size() / 2];
    return std::abs(median) > 0.2 ? 0 : median; // beyond about 11 degrees it is not skew
}

int medianHeight(const QList<OcrWord> &words)
{
    std::vector<int> h;
    for (const OcrWord &w : words)
        h.push_back(w.box.height());
    if (h.empty())
        return 0;
    std::nth_element(h.begin(), h.begin() + qsizetype(h.size() / 2), h.end());
    return h[h.size() / 2];
}

} // namespace

QList<VisualLine> LayoutReader::lines(const PageWords &page)
{
    const double slope = skewOf(page);
    struct Placed {
        const OcrWord *word;
        double top, bottom; // straightened
    };
    std::vector<Placed> placed;
    placed.reserve(size_t(page.words.size()));
    for (const OcrWord &w : page.words) {
        // Specks and rule fragments read as a lone dash or quote would stand between a label and
        // its value.
        const bool hasSign = std::any_of(
            w.text.cbegin(), w.text.cend(), [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('$'); });
        if (!hasSign && w.confidence >= 0 && w.confidence < 70)
            continue;
        const double shift = slope * QRectF(w.box).center().x();
        placed.push_back({&w, w.box.top() - shift, w.box.bottom() - shift});
    }
    std::stable_sort(placed.begin(), placed.end(),
        [](const Placed &a, const Placed &b) { return a.top + a.bottom < b.top + b.bottom; });

    struct Open {
        double top, bottom;
        QList<const OcrWord *> words;
    };
    std::vector<Open> open;
    for (const Placed &p : placed) {
        const double height = std::max(1.0, p.bottom - p.top);
        Open *best = nullptr;
        double bestOverlap = 0;
        // Only the last few lines can still overlap a word further down the page.
        for (size_t k = open.size(); k-- > 0 && open.size() - k <= 4;) {
            Open &o = open[k];
            const double overlap = std::min(o.bottom, p.bottom) - std::max(o.top, p.top);
            const double smaller = std::min(height, o.bottom - o.top);
            if (overlap > 0.5 * smaller && overlap > bestOverlap) {
                best = &o;
                bestOverlap = overlap;
            }
        }
        if (best) {
            best->words.append(p.word);
            // The line keeps the extent of its body text, so that a tall word does not swallow
            // the lines above and below it.
            if (height <= 1.5 * (best->bottom - best->top)) {
                best->top = std::min(best->top, p.top);
                best->bottom = std::max(best->bottom, p.bottom);
            }
        } else {
            open.push_back({p.top, p.bottom, {p.word}});
        }
    }

    QList<VisualLine> out;
    for (Open &o : open) {
        std::stable_sort(o.words.begin(), o.words.end(),
            [](const OcrWord *a, const OcrWord *b) { return a->box.left() < b->box.left(); });
        VisualLine line;
        line.page = page.page;
        for (const OcrWord *w : o.words) {
            line.words.append(*w);
            line.box = line.box.isNull() ? w->box : line.box.united(w->box);
        }
        line.height = medianHeight(line.words);
        out.append(std::move(line));
    }
    return out;
}

QList<VisualLine> LayoutReader::lines(const QList<PageWords> &pages)
{
    QList<VisualLine> out;
    for (const PageWords &page : pages)
        out += lines(page);
    return out;
}

QString LayoutReader::text(const QList<VisualLine> &lines)
{
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += lines[i].page != lines[i - 1].page ? QStringLiteral("\n\n") : QStringLiteral("\n");
        out += lines[i].text();
    }
    return out;
}

QString LayoutReader::text(const QList<PageWords> &pages)
{
    return text(lines(pages));
}

bool LayoutReader::hasWords(const QList<PageWords> &pages)
{
    return std::any_of(pages.cbegin(), pages.cend(), [](const PageWords &p) { return !p.words.isEmpty(); });
}
