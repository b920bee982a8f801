#include "render/text_layer_lines.h"

#include <algorithm>
#include <cmath>

namespace {

struct Line {
    QList<TextLayerLines::Word> words;
    double top = 0;
    double bottom = 0;
    double centre() const { return (top + bottom) / 2; }
    double height() const { return bottom - top; }
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

QString TextLayerLines::assemble(QList<Word> words)
{
    words.removeIf([](const Word &w) { return w.text.trimmed().isEmpty() || !w.box.isValid(); });
    if (words.isEmpty())
        return {};
    // Top to bottom, so that a line is complete before the next one starts.
    std::stable_sort(words.begin(), words.end(),
        [](const Word &a, const Word &b) { return a.box.center().y() < b.box.center().y(); });

    QList<Line> lines;
    for (const Word &word : words) {
        // A word belongs to a line when their middles are closer than half the smaller height:
        // superscripts and mixed type sizes stay on their line, the next line does not join.
        Line *home = nullptr;
        for (qsizetype i = lines.size() - 1; i >= 0 && i >= lines.size() - 3; --i) {
            Line &line = lines[i];
            const double limit = 0.5 * std::min(word.box.height(), line.height());
            if (std::abs(word.box.center().y() - line.centre()) < limit) {
                home = &line;
                break;
            }
        }
        if (!home) {
            lines.append(Line {{}, word.box.top(), word.box.bottom()});
            home = &lines.last();
        }
        home->words.append(word);
        home->top = std::min(home->top, word.box.top());
        home->bottom = std::max(home->bottom, word.box.bottom());
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.top < b.top; });

    QList<double> heights;
    QList<double> pitches;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        heights.append(lines[i].height());
        if (i > 0)
            pitches.append(lines[i].centre() - lines[i - 1].centre());
    }
    const double typicalHeight = median(heights);
    const double typicalPitch = median(pitches);

    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        std::stable_sort(line.words.begin(), line.words.end(),
            [](const Word &a, const Word &b) { return a.box.left() < b.box.left(); });
        if (i > 0) {
            text += QLatin1Char('\n');
            // A line further from the last than lines usually are parts paragraphs, as a
            // recogniser's blocks do; with two lines only, a gap of one and a half lines does.
            const double pitch = line.centre() - lines[i - 1].centre();
            const double gap = line.top - lines[i - 1].bottom;
            if (pitches.size() > 1 ? pitch > 1.5 * typicalPitch : gap > 1.5 * typicalHeight)
                text += QLatin1Char('\n');
        }
        QStringList parts;
        for (const Word &word : line.words)
            parts.append(word.text.trimmed());
        text += parts.join(QLatin1Char(' '));
    }
    return text;
}
