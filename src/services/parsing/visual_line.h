#pragma once

#include "models/page_words.h"

#include <QList>
#include <QRect>
#include <QString>

/// Words that stand on one line of the page as the eye reads it, left to right, however far apart
/// they are and whichever blocks the recogniser put them in.
struct VisualLine {
    int page = 1;
    QList<OcrWord> words;
    QRect box;
    /// The typical height of the line's words: the yardstick for gaps and line spacing.
    int height = 0;

    /// The words joined by single spaces; a gap wide enough to part two columns becomes
    /// kColumnGap, so that a value never runs on into the next column's label.
    QString text() const;
    /// True when the gap before word i (i ≥ 1) parts two columns.
    bool columnGapBefore(qsizetype i) const;

    static inline const QString kColumnGap = QStringLiteral("   ");
};
