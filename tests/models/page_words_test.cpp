/*
 * Checks PageWords::fromTesseractTsv, which turns Tesseract's tab-separated word output into one
 * PageWords per page. Each page holds its size and its words, with their boxes, confidences and
 * block numbers. The test then checks the text and mean confidence each page derives from its
 * words.
 */
#include "models/page_words.h"

#include <gtest/gtest.h>

namespace {

// Tesseract's TSV: level page block paragraph line word left top width height conf text.
QString row(int level, int page, int block, int par, int line, int word, QRect box, double conf, const QString &text)
{
    // Numbers are written with QString::number, so 96.05 stays 96.05 and the non-word rows below
    // carry -1.
    return QStringList {QString::number(level), QString::number(page), QString::number(block), QString::number(par),
        QString::number(line), QString::number(word), QString::number(box.x()), QString::number(box.y()),
        QString::number(box.width()), QString::number(box.height()), QString::number(conf), text}
        .join(QLatin1Char('\t'));
}

// The header line, which the parser must pass over without making a page or a word of it.
const QString kHeader
    = QStringLiteral("level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext");

} // namespace

TEST(PageWordsTest, TsvRowsBecomeWordsAndTheTextTesseractPrints)
{
    const QStringList rows {
        kHeader,
        row(1, 1, 0, 0, 0, 0, {0, 0, 1400, 400}, -1, {}),
        row(2, 1, 1, 0, 0, 0, {63, 72, 576, 28}, -1, {}),
        row(5, 1, 1, 1, 1, 1, {63, 72, 212, 28}, 96.05, QStringLiteral("RIVERSIDE")),
        row(5, 1, 1, 1, 1, 2, {291, 72, 174, 28}, 96.45, QStringLiteral("MEDICAL")),
        row(5, 1, 1, 1, 2, 1, {63, 110, 100, 28}, 90, QStringLiteral("Clinic")),
        row(5, 1, 1, 1, 2, 2, {170, 110, 10, 28}, 95, QStringLiteral(" ")), // an empty word is dropped
        row(5, 1, 2, 1, 1, 1, {60, 172, 137, 28}, 23.9, QStringLiteral("Amount")),
        row(5, 1, 2, 1, 1, 2, {341, 169, 174, 36}, 84.5, QStringLiteral("$1,234.50")),
        QStringLiteral("5\t1\tdamaged row"),
        row(1, 2, 0, 0, 0, 0, {0, 0, 64, 64}, -1, {}),
    };
    // A trailing line break is added, so the last row ends with a line break like the others.
    const QList<PageWords> pages = PageWords::fromTesseractTsv(rows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    ASSERT_EQ(pages.size(), 2);
    const PageWords &page = pages.first();
    EXPECT_EQ(page.size, QSize(1400, 400));
    // Five words remain: the blank word and the row with too few columns are dropped.
    ASSERT_EQ(page.words.size(), 5);
    EXPECT_EQ(page.words[4].text, QStringLiteral("$1,234.50"));
    EXPECT_EQ(page.words[4].box, QRect(341, 169, 174, 36));
    EXPECT_DOUBLE_EQ(page.words[4].confidence, 84.5);
    EXPECT_EQ(page.words[4].block, 2);
    // Words of a line joined by a space, lines by a line break, paragraphs and blocks by an
    // empty line.
    EXPECT_EQ(page.text(), QStringLiteral("RIVERSIDE MEDICAL\nClinic\n\nAmount $1,234.50"));
    // Every kept word counts toward the mean, the low one at 23.9 included.
    EXPECT_NEAR(page.meanConfidence(), (96.05 + 96.45 + 90 + 23.9 + 84.5) / 5, 1e-9);

    EXPECT_TRUE(pages.last().words.isEmpty());
    EXPECT_EQ(pages.last().text(), QString());
    // A page without words has no text and a mean confidence of -1.
    EXPECT_EQ(pages.last().meanConfidence(), -1);
}
