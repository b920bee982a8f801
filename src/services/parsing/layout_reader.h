#pragma once

#include "models/page_words.h"
#include "services/parsing/visual_line.h"

#include <QList>
#include <QString>

/// Reads recognised words by where they stand on the page: words are grouped into visual lines
/// by their vertical overlap (after taking out the page's skew), so that a label and its amount
/// in far-apart columns, which the recogniser reports as separate blocks, share one line again.
/// Stateless; never fails.
class LayoutReader {
public:
    /// The visual lines of every page, top to bottom and page after page.
    static QList<VisualLine> lines(const QList<PageWords> &pages);
    static QList<VisualLine> lines(const PageWords &page);
    /// The lines' text, one line feed between lines and an empty line between pages; column
    /// gaps are kept as VisualLine::kColumnGap.
    static QString text(const QList<VisualLine> &lines);
    static QString text(const QList<PageWords> &pages);
    /// True when any page holds a word.
    static bool hasWords(const QList<PageWords> &pages);
};
