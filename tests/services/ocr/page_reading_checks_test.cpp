/*
 * Tests the checks that judge words read from a page and the preparation that sizes and turns a
 * picture before recognition. The helper word builds an OcrWord with a box, block, line and
 * confidence, so each test lays out a small page by hand. The tests then assert what
 * PageReadingChecks derives from that page: whether a string is an amount, whether labels and
 * figures were read as separate blocks, how many table rows line up, and whether the words stand
 * on end. The ScanPreparation tests pin the scale chosen from pixel size and stated dpi, and the
 * grey, enlarged, turned picture that results.
 */
#include "services/ocr/page_reading_checks.h"
#include "services/ocr/scan_preparation.h"

#include <gtest/gtest.h>

namespace {

// Paragraph is fixed at 1, block defaults to 1 and confidence to 90, so only tests that split a
// page into blocks pass a block.
OcrWord word(const QString &text, QRect box, int line, int block = 1, double confidence = 90)
{
    OcrWord w;
    w.text = text;
    w.box = box;
    w.confidence = confidence;
    w.block = block;
    w.paragraph = 1;
    w.line = line;
    return w;
}

} // namespace

TEST(PageReadingChecksTest, AmountsAreSumsOfMoneyNotCodesOrDates)
{
    // Every accepted string has two digits after the point, with or without a currency sign,
    // thousands separator, parentheses or leading minus.
    for (const char *amount : {"57.40", "$1,234.50", "(12.00)", "-5.00", "$95.00", "1234.50"})
        EXPECT_TRUE(PageReadingChecks::isAmount(QString::fromLatin1(amount))) << amount;
    // Five-digit codes, dates, words and a lone sign are refused, and so are "12.5" with one
    // decimal and "1,23.45" with a misplaced separator.
    for (const char *other : {"99213", "08/05/2024", "TOTAL", "1,23.45", "12.5", "$", "73560"})
        EXPECT_FALSE(PageReadingChecks::isAmount(QString::fromLatin1(other))) << other;
}

TEST(PageReadingChecksTest, AColumnOfFiguresReadApartFromItsLabelsIsNoticed)
{
    // A receipt whose labels and amounts were read as two blocks.
    PageWords apart;
    // Labels sit in block 1 at x=50 and figures in block 2 at x=600 on the same rows, so the
    // reading order puts both labels before both figures.
    apart.words = {word(QStringLiteral("SUBTOTAL"), {50, 100, 200, 30}, 1),
        word(QStringLiteral("TOTAL"), {50, 150, 150, 30}, 2), word(QStringLiteral("52.18"), {600, 100, 100, 30}, 1, 2),
        word(QStringLiteral("57.40"), {600, 150, 100, 30}, 2, 2)};
    EXPECT_TRUE(PageReadingChecks::columnsReadApart(apart));
    // With the figures in a block of their own, no line pairs a label with an amount, so no table
    // rows are counted.
    EXPECT_EQ(PageReadingChecks::tableRows(apart), 0);

    // The same read line by line across the page.
    PageWords across;
    // Same boxes, but one block, with the words interleaved label, figure, label, figure as a
    // line-by-line read gives them.
    across.words = {word(QStringLiteral("SUBTOTAL"), {50, 100, 200, 30}, 1),
        word(QStringLiteral("52.18"), {600, 100, 100, 30}, 1), word(QStringLiteral("TOTAL"), {50, 150, 150, 30}, 2),
        word(QStringLiteral("57.40"), {600, 150, 100, 30}, 2)};
    EXPECT_FALSE(PageReadingChecks::columnsReadApart(across));
    // Each of the two lines now holds a label and an amount, which gives two rows and a positive
    // score.
    EXPECT_EQ(PageReadingChecks::tableRows(across), 2);
    EXPECT_GT(PageReadingChecks::score(across), 0);

    // The amount column left out altogether: the labels of the sums stand alone.
    PageWords missing;
    // SUBTOTAL and TOTAL appear with no amount anywhere on the page, which still counts as columns
    // read apart.
    missing.words = {word(QStringLiteral("SUBTOTAL"), {50, 100, 200, 30}, 1),
        word(QStringLiteral("TOTAL"), {50, 150, 150, 30}, 2), word(QStringLiteral("VISA"), {50, 200, 100, 30}, 3)};
    EXPECT_TRUE(PageReadingChecks::columnsReadApart(missing));
    // One heading "Total" over a table is no missing column.
    PageWords heading;
    heading.words = {word(QStringLiteral("Service"), {50, 100, 200, 30}, 1),
        word(QStringLiteral("Total"), {600, 100, 100, 30}, 1), word(QStringLiteral("99213"), {50, 150, 100, 30}, 2),
        word(QStringLiteral("120.00"), {600, 150, 100, 30}, 2)};
    // Only one sum label appears, it shares its line with another heading, and the row beneath it
    // holds an amount.
    EXPECT_FALSE(PageReadingChecks::columnsReadApart(heading));
}

TEST(PageReadingChecksTest, WordsStandingOnEndMakeASidewaysPage)
{
    PageWords upright;
    PageWords onEnd;
    const QStringList texts {
        QStringLiteral("LAKESIDE"), QStringLiteral("FAMILY"), QStringLiteral("PRACTICE"), QStringLiteral("Amount")};
    // Upright words are 90 wide and 30 tall, laid along one row; the words on end swap those sides
    // and are stacked 100 apart down the page.
    for (int i = 0; i < texts.size(); ++i) {
        upright.words << word(texts[i], {100 * i, 50, 90, 30}, 1);
        onEnd.words << word(texts[i], {50, 100 * i, 30, 90}, 1);
    }
    EXPECT_FALSE(PageReadingChecks::looksSideways(upright));
    EXPECT_TRUE(PageReadingChecks::looksSideways(onEnd));
    // Both layouts give 30, because each box's short side is 30.
    EXPECT_EQ(PageReadingChecks::medianWordHeight(upright), 30);
    EXPECT_EQ(PageReadingChecks::medianWordHeight(onEnd), 30) << "the short side, however the word lies";
}

TEST(ScanPreparationTest, OnlyPagesScannedBelowWhatRecognitionWantsAreEnlargedFirst)
{
    struct Case {
        const char *name;
        QSize pixels;
        double statedDpi;
        double scale;
    };
    // Letter at 150 dpi is 8.5 by 11 inches and is doubled to 300 dpi, and A4 at 200 dpi gets 1.5
    // to reach the same 300. 100 dpi would need 3 and is held at the cap. Pages already at 300
    // dpi, shapes whose pixels and stated dpi make no sheet size, and pages with no stated dpi
    // stay at 1.
    const QList<Case> cases {
        {"letter at 150 dpi", {1275, 1650}, 150, 2.0},
        {"letter at 150 dpi on its side", {1650, 1275}, 150, 2.0},
        {"A4 at 200 dpi", {1654, 2339}, 200, 1.5},
        {"letter at 100 dpi, enlarged no more than three times", {850, 1100}, 100, 2.9999},
        {"letter at 300 dpi", {2550, 3300}, 300, 1},
        {"a phone photo that states 72 dpi", {3024, 4032}, 72, 1},
        {"a screenshot of a page-like shape at the default 96 dpi", {1400, 1020}, 96, 1},
        {"a receipt", {600, 2400}, 150, 1},
        {"a page-shaped picture whose stated size is no sheet of paper", {1400, 1020}, 110, 1},
        {"no resolution stated", {1275, 1650}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 0.01 tolerance lets the capped case pass whether the cap is exactly 3 or just under
        // it.
        EXPECT_NEAR(ScanPreparation::scaleFor(c.pixels, c.statedDpi), c.scale, 0.01);
    }
    // This check takes pixels alone: 2550 by 3300 is letter at 300 dpi and is not small, while
    // half of each side is.
    EXPECT_FALSE(ScanPreparation::mightBeSmallPage({2550, 3300}));
    EXPECT_TRUE(ScanPreparation::mightBeSmallPage({1275, 1650}));
    // A word height of 30 or of 0 gives 1, a height of 15 is doubled toward 30, and a height of 5
    // would need 6 and is capped at kMaxScale.
    EXPECT_EQ(ScanPreparation::scaleForWordHeight(30), 1);
    EXPECT_EQ(ScanPreparation::scaleForWordHeight(0), 1);
    EXPECT_NEAR(ScanPreparation::scaleForWordHeight(15), 2.0, 1e-9);
    EXPECT_NEAR(ScanPreparation::scaleForWordHeight(5), ScanPreparation::kMaxScale, 1e-9);
}

TEST(ScanPreparationTest, PreparedPicturesAreGreyOnWhiteEnlargedAndTurned)
{
    // A transparent 40 by 20 picture with an opaque black 3 by 3 square in the top left, so both
    // the flattening of transparency and the direction of the turn can be seen.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 255));
    // Scale 2 gives 80 by 40, then the 90 degree turn swaps the sides to 40 by 80.
    const QImage prepared = ScanPreparation::prepared(picture, 2, 90);
    EXPECT_EQ(prepared.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(prepared.size(), QSize(40, 80)) << "twice as large, then on its side";
    EXPECT_EQ(qGray(prepared.pixel(20, 40)), 255) << "transparent paper becomes white";
    // After doubling, the black square covers the top left 6 by 6 pixels; a clockwise quarter turn
    // moves it to the top right, where pixel (39, 0) lies.
    EXPECT_LT(qGray(prepared.pixel(39, 0)), 128) << "the top left corner turned clockwise to the top right";
}
