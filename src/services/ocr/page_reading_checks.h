#pragma once

#include "models/page_words.h"

/// What a page's recognised words say about how well the page was read: whether its lines stand
/// on end (a page turned sideways), how large its type came out, and whether a table's columns
/// were read apart. Used to decide whether another pass over the page is worth its cost.
class PageReadingChecks {
public:
    /// Most words of three or more characters are taller than wide: the lines run up or down.
    static bool looksSideways(const PageWords &page);
    /// The middle height of the words in pixels; 0 without words.
    static int medianWordHeight(const PageWords &page);
    /// Whether a word reads as a sum of money (1,234.50, $95.00, (12.00), -5.00).
    static bool isAmount(const QString &word);
    /// Recognised lines that hold an amount and something beside it: the rows of a table, or a
    /// label with its amount.
    static int tableRows(const PageWords &page);
    /// Two or more recognised lines hold nothing but an amount, or two or more end in the label
    /// of a sum ("Total", "Subtotal", "Balance", "Due") with no figure on them: a column of figures
    /// was read as a block of its own, apart from its labels, or left out.
    static bool columnsReadApart(const PageWords &page);
    /// How much a reading is worth when two readings of one page are compared: the confidence
    /// of its words added up (unknown confidences count in full).
    static double score(const PageWords &page);
};
