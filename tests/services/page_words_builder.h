#pragma once

// Page words laid out by hand for the layout readers' tests: each word at a column (characters
// of 10 pixels) and a row (lines of 40 pixels), with the block numbers Tesseract would give
// columns read as separate blocks.

#include "models/page_words.h"

#include <QString>

#include <cmath>

namespace page_words_builder {

class Page {
public:
    explicit Page(int page = 1, double skewPerColumn = 0) : m_skew(skewPerColumn)
    {
        m_page.page = page;
        m_page.size = QSize(1700, 2200);
    }

    /// The words of `text` (split on single spaces) from character column `column` of row `row`,
    /// in block `block`.
    Page &at(int row, int column, const QString &text, int block = 1)
    {
        int x = column * 10;
        for (const QString &w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            OcrWord word;
            word.text = w;
            const int width = int(w.size()) * 10;
            const int y = 100 + row * 40 + int(std::lround(m_skew * x));
            word.box = QRect(x, y, width, 20);
            word.confidence = 90;
            word.block = block;
            word.paragraph = 1;
            word.line = row;
            m_page.words.append(word);
            x += width + 5;
        }
        return *this;
    }
    PageWords words() const { return m_page; }

private:
    PageWords m_page;
    double m_skew;
};

} // namespace page_words_builder
