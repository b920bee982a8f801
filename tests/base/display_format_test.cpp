/*
 * Table-driven checks of DisplayFormat's text output. Money comes from whole cents or from dollar
 * doubles, dates follow the order a locale uses with the month named, durations are spelled out in
 * words, and counts pick the singular or plural noun. Each table row runs under SCOPED_TRACE, so a
 * failure names the input that produced it.
 */
#include "base/display_format.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayFormat, MoneyHasThousandsSeparatorsAndTwoDecimals)
{
    // The expected texts pin the rule: cents become dollars with commas every three digits and
    // exactly two decimals, and a minus goes before the dollar sign. For example, 1670400 cents is
    // 16704 dollars 00 cents, shown as "$16,704.00".
    const struct {
        qint64 cents;
        const char *text;
    } cases[] = {
        {0, "$0.00"},
        {5, "$0.05"},
        {99, "$0.99"},
        {664000, "$6,640.00"},
        {1670400, "$16,704.00"},
        {123456789, "$1,234,567.89"},
        {-1250, "-$12.50"},
        {-100000, "-$1,000.00"},
        // The smallest number has no positive counterpart; it must not overflow.
        {std::numeric_limits<qint64>::min(), "-$92,233,720,368,547,758.08"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(DisplayFormat::money(c.cents), QString::fromLatin1(c.text));
    }
    // With no amount, money returns the fallback text it was given, unchanged.
    EXPECT_EQ(DisplayFormat::money(std::nullopt, QStringLiteral("no amount")), QStringLiteral("no amount"));
    // Dollars as the findings' details hold them, including values a double holds inexactly.
    EXPECT_EQ(DisplayFormat::dollars(640.0), QStringLiteral("$640.00"));
    EXPECT_EQ(DisplayFormat::dollars(16704.1), QStringLiteral("$16,704.10"));
    // As a double, 0.29 times 100 is 28.999999999999996, so a conversion to cents that truncated
    // would show "$0.28"; this row requires rounding.
    EXPECT_EQ(DisplayFormat::dollars(0.29), QStringLiteral("$0.29"));
}

TEST(DisplayFormat, DatesFollowTheLocaleOrderWithTheMonthNamed)
{
    const QDate day(2024, 7, 5);
    const struct {
        QLocale locale;
        const char *text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Jul 5, 2024"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "5 Jul 2024"},
        {QLocale(QLocale::German, QLocale::Germany), "5 Juli 2024"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "2024 juli 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Each locale must format a QDate and reformat the ISO text "2024-07-05" to the same
        // string.
        EXPECT_EQ(DisplayFormat::date(day, c.locale), QString::fromUtf8(c.text));
        // A stored date text reads the same; anything else is left as it is.
        EXPECT_EQ(DisplayFormat::dateText(QStringLiteral("2024-07-05"), c.locale), QString::fromUtf8(c.text));
    }
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(DisplayFormat::dateText(QStringLiteral("sometime in July"), us), QStringLiteral("sometime in July"));
    // February 30 is no real date, so the ISO text does not parse and comes back as given rather
    // than rolling over into March.
    EXPECT_EQ(DisplayFormat::dateText(QStringLiteral("2024-02-30"), us), QStringLiteral("2024-02-30"));
    // An invalid QDate gives an empty string, not placeholder text.
    EXPECT_EQ(DisplayFormat::date(QDate(), us), QString());
    // The time is the locale's own short time (its space before "PM" differs between Qt versions).
    const QString at = DisplayFormat::dateTime(QDateTime(QDate(2026, 12, 17), QTime(15, 4)), us);
    // The expected suffix is built from the locale's own short time format, so the check does not
    // depend on the spacing before "PM". The next check pins the 12-hour reading "3:04" for 15:04.
    EXPECT_EQ(at, QStringLiteral("Dec 17, 2026 at ") + us.toString(QTime(15, 4), us.timeFormat(QLocale::ShortFormat)));
    EXPECT_TRUE(at.contains(QStringLiteral("3:04")));
}

TEST(DisplayFormat, DurationsAreWords)
{
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "less than a second"},
        {40, "less than a second"},
        {999, "less than a second"},
        {1000, "1 second"},
        {1499, "1 second"},
        {1500, "2 seconds"},
        {59'400, "59 seconds"},
        {59'600, "1 minute"},
        {125'000, "2 minutes 5 seconds"},
        {3'601'000, "60 minutes 1 second"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ms);
        // Below a minute the value rounds to the nearest second: 1499 ms is 1 second and 1500 ms
        // is 2. 59600 ms rounds to 60 seconds and is shown as "1 minute". 3601000 ms stays "60
        // minutes 1 second" rather than becoming an hour. Anything from 0 to 999 ms reads "less
        // than a second".
        EXPECT_EQ(DisplayFormat::duration(c.ms), QString::fromLatin1(c.text));
    }
}

TEST(DisplayFormat, CountsAgreeWithTheirNoun)
{
    EXPECT_EQ(
        DisplayFormat::counted(0, QStringLiteral("finding"), QStringLiteral("findings")), QStringLiteral("0 findings"));
    EXPECT_EQ(
        DisplayFormat::counted(1, QStringLiteral("finding"), QStringLiteral("findings")), QStringLiteral("1 finding"));
    // The count gets thousands separators as money does; only exactly 1 takes the singular noun,
    // and 0 takes the plural.
    EXPECT_EQ(
        DisplayFormat::counted(1204, QStringLiteral("bill"), QStringLiteral("bills")), QStringLiteral("1,204 bills"));
}

} // namespace
