// The amount and the date of service of bills and statements in layouts of every kind: the amount
// is the total charges and never a piece of a year, date, ZIP code, phone, account or claim number;
// the date is the service's, never the statement's, print or due date.
#include "services/parsing/bill_amount_reader.h"
#include "services/parsing/parsing_service.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include <optional>

namespace {

struct Case {
    const char *name;
    const char *text;
    std::optional<qint64> amountCents;
    std::optional<QDate> serviceDate;
};

const Case kCases[] = {
    // A typical small bill: the year 2024 is no $202 and 4.
    {"SmallBillTotalNotTheYear",
        "Springfield Family Clinic\nDate of service: 03/04/2024\nOffice visit, established patient\nTotal $155.00",
        15500, QDate(2024, 3, 4)},
    // An account number is no money, and a statement date is no service date.
    {"AccountNumberAndStatementDate",
        "Harbor Pediatrics\nAccount number: 884213\nStatement date: 10/01/2024\n"
        "09/12/2024 Office visit 99213 120.00\n09/19/2024 Lab panel 80053 45.50\nAmount due $165.50",
        16550, QDate(2024, 9, 12)},
    // A toll-free number is no money; without a labelled total the service lines are summed.
    {"TollFreeNumberAndSumOfLines",
        "Questions? Call 1-800-555-0162\nStatement date 10/01/2024\nDate Description Charge\n"
        "09/19/2024 Follow-up visit 99212 $85.00\n09/03/2024 New patient visit 99203 $210.00",
        29500, QDate(2024, 9, 3)},
    // A ZIP code after its state is no money.
    {"ZipCodeIsNoMoney", "Valley Imaging\nSpringfield, IL 62704\nService date 05/02/2024\nX-ray of knee 73560 96.00",
        9600, QDate(2024, 5, 2)},
    // A claim number is no money; "Amount billed" names the charges.
    {"ClaimNumberIsNoMoney", "Claim number 77310-2291\nDOS 02/14/2024\nAmount billed $240.00\nPlan paid $180.00", 24000,
        QDate(2024, 2, 14)},
    // The charges, not the balance a payment left.
    {"ChargesNotTheBalance",
        "Statement\nTotal charges $896.00\nInsurance payments $512.30\nBalance due $383.70\nDue date 11/15/2024", 89600,
        std::nullopt},
    // Print, due and pay-by dates never count: no date of service is printed.
    {"OnlyOtherDates", "Printed 10/02/2024\nPlease pay by 10/31/2024\nBalance due $80.00", 8000, std::nullopt},
    // A row of values under its headings: the heading names the date.
    {"RowOfValuesUnderHeadings",
        "Statement Date   Account   Amount Due\n10/01/2024   884213   $155.00\n"
        "Date of Service   Description   Charges\n09/24/2024   Office visit   $155.00",
        15500, QDate(2024, 9, 24)},
    // An inpatient stay: the first day of "From … Thru …".
    {"FromThruRange",
        "Mercy Hospital\nServices From 08/12/24 Thru 08/14/24\nRoom and board $3,600.00\nPharmacy $412.50\n"
        "Total charges $4,012.50",
        401250, QDate(2024, 8, 12)},
    // A total with a tax line after it is the subtotal; times are no money.
    {"SubtotalBeforeTax", "Corner Pharmacy 04/05/2024 10:32\nTotal 8.49\nSales tax 0.51\nTotal incl tax 9.00", 900,
        QDate(2024, 4, 5)},
    // No label, no service line: the largest figure written as money, identifiers passed over.
    {"LargestMoneyFigureOnly", "Invoice 2024-0117\nPhone (541) 555-0143\nFee $35.50\nCopay 20.00", 3550, std::nullopt},
    // Numbers that are not written as money give no amount at all.
    {"NothingWrittenAsMoney", "Member ID 884213\nEugene, OR 97401\nYear 2024", std::nullopt, std::nullopt},
    // A service line named by its code alone counts with its charge.
    {"CodeOnlyServiceLines", "Provider: Lakeside Therapy\n97110 Therapeutic exercise 75.00\n97140 Manual therapy 65.00",
        14000, std::nullopt},
    // The bottom-most of several totals.
    {"BottomMostTotal", "Page 1 total 120.00\nPage 2 total 80.00\nGrand total 200.00", 20000, std::nullopt},
};

class BillFieldsTest : public ::testing::TestWithParam<Case> { };

TEST_P(BillFieldsTest, AmountIsTheChargesAndDateIsTheService)
{
    const Case &c = GetParam();
    const ParsedFields p = ParsingService().parse(QString::fromUtf8(c.text));
    EXPECT_EQ(p.amountCents(), c.amountCents);
    EXPECT_EQ(p.detectedDate() ? std::optional(p.detectedDate()->date()) : std::nullopt, c.serviceDate);
}

INSTANTIATE_TEST_SUITE_P(Cases, BillFieldsTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(BillAmountReader, HostileTextsFinish)
{
    EXPECT_EQ(BillAmountReader::chargesCents(QStringLiteral("Total 1.00\n").repeated(20000)), 100);
    EXPECT_EQ(BillAmountReader::chargesCents(QStringLiteral("12/01/2024 99213 5.00\n").repeated(20000)), 10000000);
    EXPECT_FALSE(BillAmountReader::chargesCents(QString(1 << 20, QLatin1Char('7'))));
}

} // namespace
