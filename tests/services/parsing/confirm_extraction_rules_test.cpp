/*
 * Checks the rules behind the confirmation step, which turn what the user typed into a
 * ParsedFields result. filterAmountText trims typed amount text as it is entered. answer merges an
 * initial reading with the chosen date and the amount, provider and description texts. acceptAsIs
 * keeps the initial reading, supplying the given moment when no date was read. The tests also
 * cover whether the service date counts as read, and the month/day/year date format used in both
 * directions.
 */
#include "services/parsing/confirm_extraction_rules.h"

#include <gtest/gtest.h>

// Lets gtest print a failing QString as quoted text. It is inline so the identical copy in other
// test files can share one binary without clashing.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Keeps the longest amount at the start of the text: at most two decimals ("12.345" gives
// "12.34"), a trailing point allowed mid-typing ("12."), a leading digit required (".5" gives ""),
// stopping at a comma ("1,250.00" gives "1") and with no skipping of a leading space.
TEST(ConfirmExtractionRulesTest, AmountTextKeepsOnlyTheLongestLeadingAmount)
{
    const struct {
        const char *typed;
        const char *kept;
    } cases[] = {
        {"12.34", "12.34"},
        {"12.345", "12.34"},
        {"12.", "12."},
        {".5", ""},
        {"abc", ""},
        {"7", "7"},
        {"1,250.00", "1"},
        {"", ""},
        {"00.1x", "00.1"},
        {" 12", ""},
    };
    // The typed text is streamed so a failure names its input.
    for (const auto &c : cases)
        EXPECT_EQ(ConfirmExtractionRules::filterAmountText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.kept))
            << c.typed;
}

TEST(ConfirmExtractionRulesTest, SavingBuildsTheAnswerFromTheTexts)
{
    ParsedFields::Fields f;
    f.provider = QStringLiteral("Found Clinic");
    f.codeType = QStringLiteral("CPT");
    f.codes = QStringLiteral("99213, 80053");
    f.amountCents = 1250;
    f.description = QStringLiteral("Office Visit");
    // Set only to show that answer drops it: every answer below expects visitName absent.
    f.visitName = QStringLiteral("kept out");
    const ParsedFields initial(f);
    const QDateTime chosen(QDate(2024, 3, 3), QTime(0, 0));

    const struct {
        const char *amount;
        std::optional<qint64> cents;
    } amounts[] = {{"12.5", 1250}, {"7", 700}, {"12.", 1200}, {"", std::nullopt}, {"  ", std::nullopt}, {"0.29", 29}};
    for (const auto &a : amounts) {
        // The provider text comes back trimmed, and a blank description becomes absent rather than
        // an empty string.
        const ParsedFields out = ConfirmExtractionRules::answer(
            initial, chosen, QString::fromLatin1(a.amount), QStringLiteral(" City Hospital "), QStringLiteral("   "));
        EXPECT_EQ(out.amountCents(), a.cents) << a.amount;
        EXPECT_EQ(out.provider(), QStringLiteral("City Hospital"));
        EXPECT_EQ(out.description(), std::nullopt) << "blank becomes absent";
        EXPECT_EQ(out.detectedDate(), chosen);
        // answer takes no text for the code type or codes, so both carry over from the initial
        // reading unchanged.
        EXPECT_EQ(out.codeType(), QStringLiteral("CPT"));
        EXPECT_EQ(out.codes(), QStringLiteral("99213, 80053"));
        EXPECT_EQ(out.visitName(), std::nullopt);
    }

    // Saved untouched without a detected date: the moment the dialog opened.
    const QDateTime now(QDate(2025, 1, 2), QTime(9, 30));
    // initial has no detected date, so acceptAsIs fills in now and leaves every other field as
    // read.
    const ParsedFields asIs = ConfirmExtractionRules::acceptAsIs(initial, now);
    EXPECT_EQ(asIs.detectedDate(), now);
    EXPECT_EQ(asIs.amountCents(), 1250);
    EXPECT_EQ(asIs.provider(), QStringLiteral("Found Clinic"));
    EXPECT_EQ(asIs.description(), QStringLiteral("Office Visit"));
}

// The amount due is read, never typed, so it passes through; a date kept on the upload day
// because none was read stays marked so, while a date the user picks, or one read, is a service's.
TEST(ConfirmExtractionRulesTest, AmountDueAndTheUnreadDateMarkPassThrough)
{
    ParsedFields::Fields f;
    f.amountCents = 15500;
    // answer takes no text for the amount due, so it must pass through from the reading it starts
    // from.
    f.amountDueCents = 4500;
    const ParsedFields undated(f);
    const QDateTime now(QDate(2025, 1, 2), QTime(9, 30));
    const ParsedFields asIs = ConfirmExtractionRules::acceptAsIs(undated, now);
    EXPECT_EQ(asIs.amountDueCents(), 4500);
    EXPECT_FALSE(asIs.serviceDateRead());
    EXPECT_EQ(asIs.detectedDate(), now);
    // Saved again on the same day: still no date of service.
    const ParsedFields again = ConfirmExtractionRules::acceptAsIs(asIs, now.addDays(3));
    EXPECT_FALSE(again.serviceDateRead());
    // A date the user picks is one.
    const ParsedFields picked = ConfirmExtractionRules::answer(
        asIs, QDateTime(QDate(2024, 11, 5), QTime(0, 0)), QStringLiteral("155.00"), QString(), QString());
    EXPECT_TRUE(picked.serviceDateRead());
    EXPECT_EQ(picked.amountDueCents(), 4500);

    // With a date actually read, acceptAsIs keeps the mark set.
    f.detectedDate = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
    EXPECT_TRUE(ConfirmExtractionRules::acceptAsIs(ParsedFields(f), now).serviceDateRead());
}

// The format is zero-padded MM/dd/yyyy. Parsing accepts a one-digit month and rejects impossible
// days (February 30) and the ISO form. amountText gives cents with two decimals, and an empty
// string for no amount.
TEST(ConfirmExtractionRulesTest, DatesAreWrittenAndReadAsMonthDayYear)
{
    EXPECT_EQ(ConfirmExtractionRules::formatDate(QDate(2024, 3, 3)), QStringLiteral("03/03/2024"));
    EXPECT_EQ(ConfirmExtractionRules::parseDate(QStringLiteral("3/15/2024")), QDate(2024, 3, 15));
    EXPECT_EQ(ConfirmExtractionRules::parseDate(QStringLiteral("02/30/2024")), std::nullopt);
    EXPECT_EQ(ConfirmExtractionRules::parseDate(QStringLiteral("2024-03-15")), std::nullopt);
    EXPECT_EQ(ConfirmExtractionRules::amountText(1250), QStringLiteral("12.50"));
    EXPECT_EQ(ConfirmExtractionRules::amountText(std::nullopt), QString());
}

} // namespace
