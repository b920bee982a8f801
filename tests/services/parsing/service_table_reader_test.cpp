// Service tables read by where their figures stand: headings over up to three rows in any wording
// or abbreviation, columns of figures found from their aligned right edges, remark columns, and
// the arithmetic of an EOB line as a check.
#include "services/parsing/eob_field_extractor.h"
#include "services/parsing/layout_reader.h"
#include "services/parsing/service_table_reader.h"

#include "services/page_words_builder.h"

#include <gtest/gtest.h>

namespace {

using page_words_builder::Page;

// A word or figure whose right edge stands at character column `end`, as tables align figures.
Page &right(Page &page, int row, int end, const QString &text)
{
    return page.at(row, end - int(text.size()), text);
}

TEST(ServiceTableReaderTest, HeadingsOverThreeRowsWithAbbreviationsAndARemarkColumn)
{
    Page page;
    page.at(0, 0, QStringLiteral("EXPLANATION OF BENEFITS"));
    page.at(1, 0, QStringLiteral("Provider: Fernbrook Family Clinic"));
    right(page, 3, 86, QStringLiteral("Co-Ins"));
    right(page, 4, 50, QStringLiteral("Billed"));
    right(page, 4, 62, QStringLiteral("Max"));
    right(page, 4, 74, QStringLiteral("Deductible"));
    right(page, 4, 86, QStringLiteral("%"));
    right(page, 4, 98, QStringLiteral("Payment"));
    page.at(5, 0, QStringLiteral("Service Date"));
    page.at(5, 16, QStringLiteral("Code"));
    for (const int end : {50, 62, 74, 86, 98})
        right(page, 5, end, QStringLiteral("Amt"));
    page.at(5, 102, QStringLiteral("Remark"));
    const auto row = [&](int r, const char *date, const char *code, QList<const char *> figures, const char *remark) {
        if (date)
            page.at(r, 0, QString::fromLatin1(date));
        if (code)
            page.at(r, 16, QString::fromLatin1(code));
        int end = 50;
        for (const char *f : figures) {
            right(page, r, end, QString::fromLatin1(f));
            end += 12;
        }
        page.at(r, 102, QString::fromLatin1(remark));
    };
    row(6, "03/04/2024", "99213", {"185.00", "120.00", "20.00", "20.00", "80.00"}, "CO-45 Exceeds fee schedule");
    row(7, "03/04/2024", "85025", {"45.00", "30.00", "0.00", "6.00", "24.00"}, "PR-2 Coinsurance");
    // A remark run on over the next line, with a figure of its own: no row.
    page.at(8, 102, QStringLiteral("interest paid 1.25"));
    page.at(9, 0, QStringLiteral("Claim Total"));
    row(9, nullptr, nullptr, {"230.00", "150.00", "20.00", "26.00", "104.00"}, "");

    const EobFields f = EobFieldExtractor().extract(LayoutReader::text({page.words()}), {page.words()});
    ASSERT_EQ(f.lines.size(), 2);
    EXPECT_EQ(f.lines[0].date, QDate(2024, 3, 4));
    EXPECT_EQ(f.lines[0].code, QStringLiteral("99213"));
    EXPECT_EQ(f.lines[0].billedCents, 18500);
    EXPECT_EQ(f.lines[0].allowedCents, 12000);
    EXPECT_EQ(f.lines[0].deductibleCents, 2000);
    EXPECT_EQ(f.lines[0].coinsuranceCents, 2000);
    EXPECT_EQ(f.lines[0].paidCents, 8000);
    EXPECT_EQ(f.lines[0].patientResponsibilityCents, 4000); // its parts added up
    EXPECT_FALSE(f.lines[0].uncertain);
    EXPECT_EQ(f.lines[1].coinsuranceCents, 600);
    EXPECT_EQ(f.lines[1].paidCents, 2400);
    EXPECT_EQ(f.amountBilledCents, 23000);
    EXPECT_EQ(f.allowedCents, 15000);
    EXPECT_EQ(f.planPaidCents, 10400);
    EXPECT_EQ(f.patientResponsibilityCents, 4600);
}

// A scan that sets every figure half a column right of its heading: each column of figures goes
// to its own heading in order, so the copay is never taken for the coinsurance.
TEST(ServiceTableReaderTest, ShiftedFiguresKeepTheirColumnsInOrder)
{
    Page page;
    page.at(0, 0, QStringLiteral("Date"));
    page.at(0, 14, QStringLiteral("Code"));
    right(page, 0, 40, QStringLiteral("Charges"));
    right(page, 0, 52, QStringLiteral("Allowed"));
    right(page, 0, 62, QStringLiteral("Copay"));
    right(page, 0, 78, QStringLiteral("Coinsurance"));
    right(page, 0, 92, QStringLiteral("Plan Paid"));
    right(page, 0, 104, QStringLiteral("You Owe"));
    const QList<QStringList> rows = {
        {QStringLiteral("210.00"), QStringLiteral("168.00"), QStringLiteral("25.00"), QStringLiteral("14.30"),
            QStringLiteral("128.70"), QStringLiteral("39.30")},
        {QStringLiteral("96.00"), QStringLiteral("80.00"), QStringLiteral("0.00"), QStringLiteral("16.00"),
            QStringLiteral("64.00"), QStringLiteral("16.00")},
    };
    for (int r = 0; r < rows.size(); ++r) {
        page.at(r + 1, 0, QStringLiteral("05/0%1/2024").arg(r + 1));
        page.at(r + 1, 14, r == 0 ? QStringLiteral("99214") : QStringLiteral("73560"));
        const int ends[] = {40, 52, 62, 78, 92, 104};
        for (int k = 0; k < 6; ++k)
            right(page, r + 1, ends[k] + 6, rows[r][k]);
    }
    const QList<ServiceTableReader::Table> tables = ServiceTableReader::read(LayoutReader::lines({page.words()}));
    ASSERT_EQ(tables.size(), 1);
    ASSERT_EQ(tables[0].lines.size(), 2);
    const EobLine &l = tables[0].lines[0];
    EXPECT_EQ(l.billedCents, 21000);
    EXPECT_EQ(l.allowedCents, 16800);
    EXPECT_EQ(l.copayCents, 2500);
    EXPECT_EQ(l.coinsuranceCents, 1430);
    EXPECT_EQ(l.paidCents, 12870);
    EXPECT_EQ(l.patientResponsibilityCents, 3930);
    EXPECT_EQ(tables[0].lines[1].coinsuranceCents, 1600);
    EXPECT_EQ(tables[0].lines[1].copayCents, 0);
}

// Figures that fail every check an EOB line meets are kept as read and marked; a row that leaves
// its leading columns blank is read from the right.
TEST(ServiceTableReaderTest, ArithmeticChecksTheLines)
{
    Page page;
    page.at(0, 0, QStringLiteral("DOS"));
    right(page, 0, 40, QStringLiteral("Billed"));
    right(page, 0, 52, QStringLiteral("Allowed"));
    right(page, 0, 64, QStringLiteral("Plan Pd"));
    right(page, 0, 76, QStringLiteral("Pt Resp"));
    page.at(1, 0, QStringLiteral("06/11/2024"));
    right(page, 1, 40, QStringLiteral("100.00"));
    right(page, 1, 52, QStringLiteral("250.00")); // more allowed than billed: a misread
    right(page, 1, 64, QStringLiteral("50.00"));
    right(page, 1, 76, QStringLiteral("10.00"));
    page.at(2, 0, QStringLiteral("06/12/2024"));
    right(page, 2, 40, QStringLiteral("300.00"));
    right(page, 2, 52, QStringLiteral("200.00"));
    right(page, 2, 64, QStringLiteral("150.00"));
    right(page, 2, 76, QStringLiteral("50.00"));
    const QList<ServiceTableReader::Table> tables = ServiceTableReader::read(LayoutReader::lines({page.words()}));
    ASSERT_EQ(tables.size(), 1);
    ASSERT_EQ(tables[0].lines.size(), 2);
    EXPECT_TRUE(tables[0].lines[0].uncertain);
    EXPECT_EQ(tables[0].lines[0].allowedCents, 25000); // kept as read
    EXPECT_FALSE(tables[0].lines[1].uncertain);
    EXPECT_EQ(tables[0].lines[1].patientResponsibilityCents, 5000);
}

TEST(ServiceTableReaderTest, HeadingWordsAndAbbreviations)
{
    using C = ServiceTableReader::Column;
    const struct {
        const char *heading;
        C column;
    } cases[] = {
        {"Billed Amt", C::Billed},
        {"Chg", C::Billed},
        {"Provider Charges", C::Billed},
        {"Max Amt", C::Allowed},
        {"Allowed Amt", C::Allowed},
        {"Plan Allowance", C::Allowed},
        {"Ins Pd", C::Paid},
        {"Payment Amt", C::Paid},
        {"Benefit Paid", C::Paid},
        {"Pt Resp", C::Patient},
        {"Member Resp", C::Patient},
        {"Your Share", C::Patient},
        {"Co-Ins % Amt", C::Coinsurance},
        {"Ded", C::Deductible},
        {"Applied to Deductible", C::Deductible},
        {"Co-Pay", C::Copay},
        {"Not Allowed", C::NotCovered},
        {"Adj Code", C::Remark},
        {"Svc Date", C::Date},
        {"Proc Code", C::Code},
        {"Units", C::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServiceTableReader::columnNamed(QString::fromLatin1(c.heading)), c.column) << c.heading;
}

} // namespace
