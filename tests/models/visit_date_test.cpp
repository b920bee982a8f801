/*
 * Checks how VisitDate parses year-month-day text, rolling months and days that are out of range
 * over into neighbouring ones, and checks its formatting, round trip and fromParts arithmetic.
 */
#include "models/visit_date.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *text;
    QDate exactlyThree; // invalid: none
    QDate firstThree;
};

TEST(VisitDate, ParsesWithRollover)
{
    const QDate none;
    // Rollover carries like arithmetic: month 13 of 2024 is January 2025, and day 0 is the last
    // day of the month before. Month 25 of 2024 is January 2026, so day 400 lands 399 days after
    // 2026-01-01. Year 0 becomes -1, since QDate has no year 0.
    const std::vector<Case> cases {
        {"2024-03-07", QDate(2024, 3, 7), QDate(2024, 3, 7)},
        {"2024-3-7", QDate(2024, 3, 7), QDate(2024, 3, 7)},
        {"+2024-+3-+7", QDate(2024, 3, 7), QDate(2024, 3, 7)},
        {"2024-13-01", QDate(2025, 1, 1), QDate(2025, 1, 1)},
        {"2024-02-30", QDate(2024, 3, 1), QDate(2024, 3, 1)},
        {"2023-02-29", QDate(2023, 3, 1), QDate(2023, 3, 1)},
        {"2024-03-00", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"2024-00-15", QDate(2023, 12, 15), QDate(2023, 12, 15)},
        {"2024-25-400", QDate(2026, 1, 1).addDays(399), QDate(2026, 1, 1).addDays(399)},
        {"0-01-01", QDate(-1, 1, 1), QDate(-1, 1, 1)},
        {"2024-03-07-01", none, QDate(2024, 3, 7)},
        {"2024-03", none, none},
        {"2024-03-07T10:00", none, none},
        {"2024-03-x", none, none},
        {"2024- 03-07", none, none},
        {"2024-March-15", none, none},
        {"", none, none},
        {"--", none, none},
        {"03/07/2024", none, none},
        {"9999999999999-01-01", none, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        const auto exact = VisitDate::parse(text);
        // FirstThree reads only the first three dash-separated pieces, so a fourth piece that
        // makes the default parse fail is ignored there.
        const auto first = VisitDate::parse(text, VisitDate::Pieces::FirstThree);
        EXPECT_EQ(exact.value_or(QDate()), c.exactlyThree);
        EXPECT_EQ(first.value_or(QDate()), c.firstThree);
    }
}

TEST(VisitDate, FormatsAndRoundTrips)
{
    EXPECT_EQ(VisitDate::format(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    const QDate d(1999, 12, 31);
    EXPECT_EQ(VisitDate::parse(VisitDate::format(d)), d);
    EXPECT_EQ(VisitDate::fromParts(2024, 1, 32), QDate(2024, 2, 1));
    // Month -1 counts two months back from January 2024: month 0 is December 2023 and -1 is
    // November.
    EXPECT_EQ(VisitDate::fromParts(2024, -1, 1), QDate(2023, 11, 1));
}

} // namespace
