#include "services/parsing/visual_line.h"

#include <algorithm>

bool VisualLine::columnGapBefore(qsizetype i) const
{
    if (i < 1 || i >= words.size())
        return false;
    const int gap = words[i].box.left() - words[i - 1].box.right();
    // A word space is about a third of the letters' height; columns stand well apart.
    return gap > std::max(8, height * 3 / 2);
}

QString VisualLine::text() const
{
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += columnGapBefore(i) ? kColumnGap : QStringLiteral(" ");
        out += words[i].text;
    }
    return out;
}
