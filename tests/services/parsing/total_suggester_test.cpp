/*
 * Tests TotalSuggester, which picks from recognised text the one amount the patient or customer is
 * asked to pay. It returns that amount in cents, a label naming what kind of amount it is, and the
 * line it was found on. The parameterised cases run suggest on text alone and compare all three
 * parts, or expect no suggestion when the text only shows charges, payments, change or figures
 * that are not amounts. A further test shows the same call joining a label and a figure from
 * separate text blocks once word boxes are given. A last test checks the JSON text written for a
 * suggestion and for none.
 */
#include "services/parsing/total_suggester.h"

#include "services/page_words_builder.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

// Lets gtest show QString values in failure messages as quoted text instead of raw bytes, so a
// wrong label or line can be read.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One text and the suggestion expected from it; when no suggestion is expected, the label and line
// fields are left empty and never compared.
struct SuggestCase {
    // Used as the test's name suffix by the name generator at the end of the instantiation, so
    // each must be unique and a valid identifier.
    const char *name;
    const char *text;
    qint64 cents; // -1: no suggestion
    // The label as the suggester names it, not as printed: "Tota1 $95.00" and "T0TA| DUE" give
    // "Total" and "Total due".
    const char *label;
    // The line the amount was taken from; when the figure stands on the next line the two are
    // joined with a space, so "Amount Due\n$ 64.00" gives "Amount Due $ 64.00".
    const char *line;
};

class TotalSuggesterTest : public ::testing::TestWithParam<SuggestCase> { };

TEST_P(TotalSuggesterTest, FindsTheTotalThePatientIsAskedFor)
{
    const SuggestCase c = GetParam();
    const std::optional<TotalSuggester::Suggestion> found = TotalSuggester::suggest(QString::fromUtf8(c.text));
    if (c.cents < 0) {
        // The message is only streamed when the expectation fails, that is when a suggestion was
        // made, so found holds a value and its line shows what was wrongly taken.
        EXPECT_FALSE(found) << found->line.toStdString();
        return;
    }
    // Stops the case on an empty result before the dereferences below.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->totalCents, c.cents);
    EXPECT_EQ(found->label, QString::fromUtf8(c.label));
    EXPECT_EQ(found->line, QString::fromUtf8(c.line));
}

// Receipts and bills as recognition gives them back, slips included.
INSTANTIATE_TEST_SUITE_P(Cases, TotalSuggesterTest,
    ::testing::Values(
        SuggestCase {"ItemisedBillAsksForTheBalanceNotTheCharges",
            "RIVERSIDE MEDICAL CENTER\n1200 Harbor Avenue, Springfield, IL 62704\n"
            "Patient: Jordan A. Smith Account: 88231904\n99213 Office visit, established patient $185.00\n"
            "71046 Chest x-ray, two views $310.00\n\nTotal Charges: $896.00\nInsurance Payments: $512.30\n"
            "Patient Balance Due: $383.70\n\nPlease remit payment by 04/20/2024. Questions? Call (217) 555-0148.",
            38370, "Balance due", "Patient Balance Due: $383.70"},
        // The charges are what the services cost, not what the bill asks to be paid.
        SuggestCase {"ChargesAloneAreNoAmountDue",
            "Springfield Clinic\nOffice visit $120.00\nLab work $42.00\nTotal Charges $162.00", -1, "", ""},
        SuggestCase {"ReceiptTotalAfterTaxNotTheSubtotal",
            "CVS/pharmacy #0921\nAMOXICILLIN 500MG 12.99\nBANDAGES 4.50\nSUBTOTAL 17.49\nTAX 0.31\nTOTAL 17.80\n"
            "CASH 20.00\nCHANGE 2.20\nStore 0921 (555) 201-7788 03/02/2024 14:31",
            1780, "Total", "TOTAL 17.80"},
        SuggestCase {"TotalBeforeTheTaxLineIsASubtotal",
            "Urgent Care Copay Receipt\nTotal 45.00\nSales Tax 3.60\nAmount Due 48.60\nPaid by card", 4860,
            "Amount due", "Amount Due 48.60"},
        SuggestCase {
            "TotalBeforeTaxWithNoLaterTotalIsNoSuggestion", "Pharmacy\nTotal 45.00\nTax 3.60\nThank you", -1, "", ""},
        SuggestCase {"TotalIncludingTaxIsTheTotal", "Optical Shop\nFrames 120.00\nTax 9.60\nTotal incl. tax 129.60",
            12960, "Total", "Total incl. tax 129.60"},
        SuggestCase {
            "DigitOneForLetterL", "Dental Associates\nCleaning 95.00\nTota1 $95.00", 9500, "Total", "Tota1 $95.00"},
        SuggestCase {"ZeroForLetterOAndPipeForL", "T0TA| DUE: $ 210.00", 21000, "Total due", "T0TA| DUE: $ 210.00"},
        SuggestCase {"CapitalsWithColon", "STATEMENT\nAMOUNT DUE: $1,234.50\nDUE DATE: 05/01/2024", 123450,
            "Amount due", "AMOUNT DUE: $1,234.50"},
        SuggestCase {
            "SpacesInsideTheNumber", "Balance due $ 1 ,234.50", 123450, "Balance due", "Balance due $ 1 ,234.50"},
        SuggestCase {"RnReadForM", "Arnount Due $88.10", 8810, "Amount due", "Arnount Due $88.10"},
        SuggestCase {"PatientResponsibilityOnAnEob",
            "EXPLANATION OF BENEFITS\nAmount billed $450.00\nPlan paid $300.00\nPatient Responsibi1ity $150.00", 15000,
            "Patient responsibility", "Patient Responsibi1ity $150.00"},
        SuggestCase {
            "YouOwe", "Summary\nYou owe: $72.15\nPay online at example.org", 7215, "You owe", "You owe: $72.15"},
        SuggestCase {"AmountOnTheNextLine", "Amount Due\n$ 64.00\nThank you", 6400, "Amount due", "Amount Due $ 64.00"},
        SuggestCase {"LastAmountOfATotalsRow", "Totals $896.00 $512.30 $383.70\nBalance Due $383.70", 38370,
            "Balance due", "Balance Due $383.70"},
        SuggestCase {
            "ChangeDueIsNotWhatIsOwed", "TOTAL 8.40\nCASH TENDERED 10.00\nCHANGE DUE 1.60", 840, "Total", "TOTAL 8.40"},
        SuggestCase {"PhoneNumberAfterTheLabelIsNoAmount", "Balance due questions call 555-0148", -1, "", ""},
        SuggestCase {"DateAfterTheLabelIsNoAmount", "Amount due by 04/20/2024", -1, "", ""},
        SuggestCase {"PaidAndPreviousBalancesAreNotAsked",
            "Previous balance $50.00\nPayment received $50.00\nTotal paid $50.00", -1, "", ""},
        SuggestCase {"CreditBalanceIsNotToPay", "Balance -$20.00", -1, "", ""},
        SuggestCase {"NoLabelNoSuggestion", "Office visit $120.00\nLab work $42.00", -1, "", ""},
        SuggestCase {"EmptyText", "", -1, "", ""},
        // Shop receipts' labels: the total including the tax, never the rounding, cash or change.
        SuggestCase {"TotalInRinggitAfterRounding",
            "Total Sales (Excluding GST) 29.25\nGST 6% 1.75\nTotal Sales (Inclusive of GST) 31.00\nRounding 0.00\n"
            "TOTAL (RM) 31.00\nCASH 50.00\nCHANGE 19.00",
            3100, "Total", "TOTAL (RM) 31.00"},
        SuggestCase {"NettTotal", "Sub Total 12.35\nRounding Adj 0.05\nNett Total 12.40\nTendered 20.00", 1240, "Total",
            "Nett Total 12.40"},
        SuggestCase {"CurrencyBeforeTheFigure", "TOTAL AMOUNT PAYABLE RM8.20\nCash RM10.00", 820, "Total amount due",
            "TOTAL AMOUNT PAYABLE RM8.20"},
        SuggestCase {"InclusiveOfTaxIsTheTotal", "Total Sales Inclusive GST 9.00\nCash 10.00\nChange 1.00", 900,
            "Total", "Total Sales Inclusive GST 9.00"},
        SuggestCase {"BottomMostTotal", "Total 8.60\nRounding -0.01\nTotal 8.59", 859, "Total", "Total 8.59"},
        SuggestCase {"TaxSummaryTotalsAreNotTheReceipts",
            "Total Sales (Inclusive of GST) : 23.32\nCASH : 23.32\nChange : 0.00\nGST SUMMARY\n"
            "Tax Code % Amt(RM) Tax(RM)\nSR 6 22.00 1.32\nTotal : 22.00 1.32",
            2332, "Total", "Total Sales (Inclusive of GST) : 23.32"},
        SuggestCase {"TaxInTheTotalIsATaxLine",
            "TakeOut Total (incl GST) 8.50\nTotal Rounded 8.50\nCash 50.00\n"
            "Change 41.50\nTOTAL INCLUDES 6% GST 0.48",
            850, "Total", "Total Rounded 8.50"}),
    [](const ::testing::TestParamInfo<SuggestCase> &info) { return std::string(info.param.name); });

TEST(TotalSuggesterWordsTest, LabelAndAmountInSeparateBlocksAreOneLine)
{
    using page_words_builder::Page;
    // Tesseract's text: the label column, then the amount column.
    const QString text = QStringLiteral("CORNER MARKET\nOat milk 1L\nTOTAL\nCASH\nCHANGE\n7.98\n$57.40\n60.00\n2.60\n");
    // From the text alone, TOTAL stands on a line with no figure and $57.40 on a line with no
    // label, so no total is found.
    EXPECT_FALSE(TotalSuggester::suggest(text));
    // Each label sits on the same row as its figure at column 60, so TOTAL and $57.40 share row 2,
    // although the text lists them in separate blocks.
    const PageWords page = Page()
                               .at(0, 10, QStringLiteral("CORNER MARKET"), 1)
                               .at(1, 2, QStringLiteral("Oat milk 1L"), 2)
                               .at(2, 2, QStringLiteral("TOTAL"), 2)
                               .at(3, 2, QStringLiteral("CASH"), 2)
                               .at(4, 2, QStringLiteral("CHANGE"), 2)
                               .at(1, 60, QStringLiteral("7.98"), 3)
                               .at(2, 60, QStringLiteral("$57.40"), 3)
                               .at(3, 60, QStringLiteral("60.00"), 3)
                               .at(4, 60, QStringLiteral("2.60"), 3)
                               .words();
    const auto found = TotalSuggester::suggest(text, {page});
    ASSERT_TRUE(found);
    // The line is rebuilt from the words of the row, so it reads "TOTAL $57.40", a line the text
    // never holds; CASH and CHANGE on rows 3 and 4 are passed over as they are in the text cases.
    EXPECT_EQ(*found, (TotalSuggester::Suggestion {5740, QStringLiteral("Total"), QStringLiteral("TOTAL $57.40")}));
    // An empty page list must give exactly what the text-only overload gives.
    EXPECT_EQ(TotalSuggester::suggest(text, {}), TotalSuggester::suggest(text));
}

TEST(TotalSuggesterJsonTest, SuggestionOrEmptyObject)
{
    // No suggestion still writes all three keys, each null, so a reader of the JSON always finds
    // the same keys.
    EXPECT_EQ(
        TotalSuggester::toJsonText(std::nullopt), QStringLiteral(R"({"totalCents":null,"label":null,"line":null})"));
    // Quotes inside the line are escaped as \" in the JSON, and totalCents is written as a bare
    // number.
    EXPECT_EQ(TotalSuggester::toJsonText(TotalSuggester::Suggestion {
                  12345, QStringLiteral("Amount due"), QStringLiteral("AMOUNT DUE: \"$123.45\"")}),
        QStringLiteral("{\"totalCents\":12345,\"label\":\"Amount due\",\"line\":\"AMOUNT DUE: \\\"$123.45\\\"\"}"));
}

} // namespace
