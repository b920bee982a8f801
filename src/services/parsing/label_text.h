#pragma once

#include <QString>
#include <QStringList>

/// The words of a printed label, compared as a reader would: case, punctuation and the usual
/// recognition slips (1 | ! for l, a bracket glued to a lower-case word for l, 0 for o, 5 for s,
/// rn for m, vv for w) do not matter.
class LabelText {
public:
    /// Lower case, slips undone, everything but letters made a single space.
    static QString fold(const QString &text);
    /// True when the folded text holds the folded word or phrase as whole words.
    static bool hasWord(const QString &folded, const QString &word);
    static bool hasAnyWord(const QString &folded, const QStringList &words);
};
