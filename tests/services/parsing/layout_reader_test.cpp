/*
 * Tests three readers of OCR word boxes. LayoutReader turns positioned words into text lines.
 * ServiceTableReader takes those lines and files each figure under the column heading it stands
 * beneath. PrintedDate reads dates from single words or from labelled lines. Each page is built
 * with page_words_builder's Page, whose at() calls place words. The data flows Page, then
 * PageWords, then LayoutReader::lines, then ServiceTableReader::read.
 */
#include "services/parsing/layout_reader.h"
#include "services/parsing/printed_date.h"
#include "services/parsing/service_table_reader.h"

#include "services/page_words_builder.h"

#include <gtest/gtest.h>

namespace {

using page_words_builder::Page;

// The blocks are given in column order, not line order, so a reader that followed blocks would
// print all labels before all amounts.
TEST(LayoutReaderTest, LabelAndAmountInFarApartBlocksShareTheirLine)
{
    // Tesseract gives the label column and the amount column as two blocks, one after the other.
    const PageWords page = Page()
                               .at(0, 2, QStringLiteral("Oat milk 1L"), 1)
                               .at(1, 2, QStringLiteral("TOTAL"), 1)
                               .at(2, 2, QStringLiteral("CASH"), 1)
                               .at(0, 60, QStringLiteral("7.98"), 2)
                               .at(1, 60, QStringLiteral("$57.40"), 2)
                               .at(2, 60, QStringLiteral("60.00"), 2)
                               .words();
    // Words that share a line are joined by three spaces and lines by a newline, so each label
    // meets its amount even though they came from blocks 1 and 2.
    EXPECT_EQ(LayoutReader::text({page}), QStringLiteral("Oat milk 1L   7.98\nTOTAL   $57.40\nCASH   60.00"));
}

TEST(LayoutReaderTest, SkewedLinesStayApartAndWhole)
{
    // Three degrees of skew lift the right end of a line by more than a line's height; the tilt
    // shows in the line of running text.
    const PageWords page
        = Page(1, 0.05)
              .at(0, 2, QStringLiteral("Amount billed"), 1)
              .at(0, 120, QStringLiteral("$312.00"), 2)
              .at(1, 2, QStringLiteral("Plan paid"), 1)
              .at(1, 120, QStringLiteral("$172.48"), 2)
              .at(2, 2, QStringLiteral("Keep this notice with your records, it shows what your plan paid"), 3)
              .words();
    // The amounts at column 120 rise with the skew, yet each stays with its own label; the long
    // third line in block 3 is not broken into pieces.
    EXPECT_EQ(LayoutReader::text({page}),
        QStringLiteral("Amount billed   $312.00\nPlan paid   $172.48\n"
                       "Keep this notice with your records, it shows what your plan paid"));
}

// The two arguments given to Page() here are the only difference between the two builders.
TEST(LayoutReaderTest, PagesArePartedByAnEmptyLineAndNoWordsIsNoText)
{
    const PageWords one = Page(1).at(0, 0, QStringLiteral("first page")).words();
    const PageWords two = Page(2).at(0, 0, QStringLiteral("second page")).words();
    // Each page's text is separated from the next by one empty line.
    EXPECT_EQ(LayoutReader::text({one, two}), QStringLiteral("first page\n\nsecond page"));
    // An empty list of pages gives empty text, not a lone newline.
    EXPECT_TRUE(LayoutReader::text(QList<PageWords> {}).isEmpty());
    // A list holding only wordless pages has no words.
    EXPECT_FALSE(LayoutReader::hasWords({PageWords()}));
    // One page with words is enough, wherever it is in the list.
    EXPECT_TRUE(LayoutReader::hasWords({PageWords(), two}));
}

// The figures are offset by a column or two from the start of their headings, so they are placed
// by nearness to a heading rather than by exact column.
TEST(ServiceTableReaderTest, FiguresGoToTheColumnTheyStandUnder)
{
    // Stacked headings, a row that leaves the deductible and copay blank, a code column, a total
    // row; the amounts are right-aligned under their headings.
    const PageWords page = Page()
                               .at(0, 0, QStringLiteral("Service"))
                               .at(0, 47, QStringLiteral("Amount"))
                               .at(0, 70, QStringLiteral("Plan"))
                               .at(0, 120, QStringLiteral("Not"))
                               .at(0, 133, QStringLiteral("You"))
                               .at(1, 0, QStringLiteral("Date"))
                               .at(1, 14, QStringLiteral("Code"))
                               .at(1, 47, QStringLiteral("Billed"))
                               .at(1, 58, QStringLiteral("Allowed"))
                               .at(1, 70, QStringLiteral("Paid"))
                               .at(1, 80, QStringLiteral("Deductible"))
                               .at(1, 95, QStringLiteral("Copay"))
                               .at(1, 104, QStringLiteral("Coinsurance"))
                               .at(1, 120, QStringLiteral("Covered"))
                               .at(1, 133, QStringLiteral("Owe"))
                               .at(2, 0, QStringLiteral("07/15/24"))
                               .at(2, 14, QStringLiteral("29881"))
                               .at(2, 46, QStringLiteral("4,850.00"))
                               .at(2, 58, QStringLiteral("2,910.00"))
                               .at(2, 70, QStringLiteral("2,410.00"))
                               .at(2, 106, QStringLiteral("500.00"))
                               .at(2, 133, QStringLiteral("500.00"))
                               .at(3, 0, QStringLiteral("120888"))
                               .at(3, 14, QStringLiteral("J7325"))
                               .at(3, 47, QStringLiteral("380.00"))
                               .at(3, 60, QStringLiteral("0.00"))
                               .at(3, 71, QStringLiteral("0.00"))
                               .at(3, 121, QStringLiteral("380.00"))
                               .at(4, 0, QStringLiteral("Claim totals"))
                               .at(4, 46, QStringLiteral("5,230.00"))
                               .at(4, 58, QStringLiteral("2,910.00"))
                               .at(4, 70, QStringLiteral("2,410.00"))
                               .at(4, 133, QStringLiteral("880.00"))
                               .words();
    // The table reader works on LayoutReader's lines, not on raw words.
    const QList<ServiceTableReader::Table> tables = ServiceTableReader::read(LayoutReader::lines(page));
    // The two heading rows, the body and the totals row together form a single table.
    ASSERT_EQ(tables.size(), 1);
    const ServiceTableReader::Table &t = tables.first();
    // Only the two service rows count as lines; the heading rows and the totals row do not.
    ASSERT_EQ(t.lines.size(), 2);
    // Comparing a whole EobLine also checks that the blank deductible and copay cells stay unset
    // rather than becoming zero.
    EobLine first;
    first.date = QDate(2024, 7, 15);
    first.code = QStringLiteral("29881");
    first.billedCents = 485000;
    first.allowedCents = 291000;
    first.paidCents = 241000;
    // The 500.00 at column 106 falls under Coinsurance at 104, not under Copay at 95.
    first.coinsuranceCents = 50000;
    first.patientResponsibilityCents = 50000;
    EXPECT_EQ(t.lines[0], first);
    const EobLine &second = t.lines[1];
    // In a date column, the six-digit 120888 is read month, day, year, as PrintedDate::fromWord
    // does when given true.
    EXPECT_EQ(second.date, QDate(1988, 12, 8)); // six digits in a date column
    EXPECT_EQ(second.code, QStringLiteral("J7325"));
    // The 380.00 at column 121 sits under "Not Covered", so it does not count as the patient's
    // share.
    EXPECT_EQ(second.notCoveredCents, 38000);
    EXPECT_FALSE(second.patientResponsibilityCents); // not printed: left to the reader to derive
    // The "Claim totals" row becomes the table's totals, not a third line.
    ASSERT_TRUE(t.totals);
    // 5,230.00 is the sum of the two billed amounts, 4,850.00 and 380.00.
    EXPECT_EQ(t.totals->billedCents, 523000);
    EXPECT_EQ(t.totals->patientResponsibilityCents, 88000);
}

TEST(ServiceTableReaderTest, AHeadingPrintedAsRunningTextIsNoColumnHeading)
{
    // Single spaces throughout: the longer description pushes every figure out from under its
    // heading, so placing figures by position would put them in the wrong columns. Such a heading
    // is no column heading; the EOB reader then reads the table from its text (see
    // EobFieldExtractorTest.WordBoxesOfTablesPrintedAsRunningTextGiveTheTextsFields).
    const PageWords page = Page()
                               .at(0, 0, QStringLiteral("Service Code Billed Allowed Plan Paid You Owe"))
                               .at(1, 0, QStringLiteral("MRI lumbar spine 72148 $1,850.00 $0.00 $0.00 $1,850.00"))
                               .at(2, 0, QStringLiteral("04/02/2024 99214 Office visit $220.00 $150.00 $120.00 $30.00"))
                               .at(3, 0, QStringLiteral("Claim denied: no prior authorization."))
                               .at(4, 0, QStringLiteral("Total Plan Paid: $0.00"))
                               .words();
    // No column heading is found, so no table is returned.
    EXPECT_TRUE(ServiceTableReader::read(LayoutReader::lines(page)).isEmpty());
}

TEST(ServiceTableReaderTest, HeadingsNameTheirColumns)
{
    using C = ServiceTableReader::Column;
    // The headings include synonyms, abbreviations and a word split by OCR, and unknown headings
    // fall back to Other.
    const std::pair<const char *, C> cases[] = {
        {"Amount billed", C::Billed},
        {"Charges", C::Billed},
        {"Approved", C::Allowed},
        {"Max Amount", C::Allowed},
        {"Paid by Plan", C::Paid},
        {"Payment", C::Paid},
        {"Co- insurance", C::Coinsurance},
        {"Not Covered", C::NotCovered},
        {"Amount You Pay", C::Patient},
        {"Patient Resp.", C::Patient},
        {"Your Share", C::Patient},
        {"Date(s) of Service", C::Date},
        {"Acct #", C::Other},
        {"Patient Name", C::Other},
    };
    // The heading is streamed into the failure message so that a failing case names itself.
    for (const auto &[heading, column] : cases)
        EXPECT_EQ(ServiceTableReader::columnNamed(QString::fromLatin1(heading)), column) << heading;
}

TEST(PrintedDateTest, FormsAndLabels)
{
    // Passing true allows a bare six-digit word to be read as MMDDYY.
    EXPECT_EQ(PrintedDate::fromWord(QStringLiteral("120888"), true), QDate(1988, 12, 8));
    EXPECT_FALSE(PrintedDate::fromWord(QStringLiteral("120888"))); // alone it is any number
    EXPECT_EQ(PrintedDate::fromWord(QStringLiteral("08/05/24")), QDate(2024, 8, 5));
    // A two-digit year of 88 becomes 1988, while 24 becomes 2024.
    EXPECT_EQ(PrintedDate::fromWord(QStringLiteral("12/08/88")), QDate(1988, 12, 8));
    EXPECT_EQ(PrintedDate::fromWord(QStringLiteral("2024-08-05")), QDate(2024, 8, 5));
    // Month 13 is rejected, not swapped with the day.
    EXPECT_FALSE(PrintedDate::fromWord(QStringLiteral("13/05/2024")));
    // A comma-grouped amount is not taken for a date.
    EXPECT_FALSE(PrintedDate::fromWord(QStringLiteral("4,850.00")));

    const auto labelled = [](const char *text) {
        // The text is split on newlines so that labels and dates can be found across lines.
        return PrintedDate::labelledServiceDate(QString::fromLatin1(text).split(QLatin1Char('\n')));
    };
    // The service-date label wins, even though the statement date comes first.
    EXPECT_EQ(labelled("Statement date 09/02/2024\nService date 08/05/2024"), QDate(2024, 8, 5));
    // A range gives its first date.
    EXPECT_EQ(labelled("Claims between 03/01/2024 and 03/31/2024"), QDate(2024, 3, 1));
    EXPECT_EQ(labelled("Services From 08/12/24 Thru 08/14/24"), QDate(2024, 8, 12));
    // After a DOS label, six digits read as a date.
    EXPECT_EQ(labelled("DOS: 120888"), QDate(1988, 12, 8));
    // A date on the line below a heading that carries the label is taken as the service date.
    EXPECT_EQ(labelled("Date(s) of Service   Procedure   Charges\n06/03/2024   11402   640.00"), QDate(2024, 6, 3));
    // "from" under a payment label names no service date.
    EXPECT_FALSE(labelled("Payment from 09/02/2024"));
    EXPECT_FALSE(labelled("Date of service: 13/45/2024\nDue 09/30/2024")); // an unreadable date is not read elsewhere
}

} // namespace
