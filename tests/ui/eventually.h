/*
 * Defines GoogleTest checks that keep the Qt event loop running through QTest::qWaitFor until a
 * condition holds or a timeout runs out. Timers, animations and queued signals can then settle
 * before the check is judged. The plain forms report the condition's own text when it never holds.
 * The _EQ forms wait for equality and then compare again with EXPECT_EQ or ASSERT_EQ, so a failure
 * prints both values. Every form without a timeout argument waits at most 10000 ms.
 */
#pragma once

// GoogleTest checks that wait, with the event loop running, until their condition holds.

#include <QTest>

#include <gtest/gtest.h>

// The by-reference lambda evaluates cond again on every poll. static_cast<bool> lets pointers and
// other values that test as true serve as conditions.
#define TW_WAIT_FOR(cond, ms) QTest::qWaitFor([&] { return static_cast<bool>(cond); }, ms)
#define EXPECT_EVENTUALLY(cond) EXPECT_TRUE(TW_WAIT_FOR(cond, 10000)) << "never became true: " #cond
#define ASSERT_EVENTUALLY(cond) ASSERT_TRUE(TW_WAIT_FOR(cond, 10000)) << "never became true: " #cond
// The wait's result is thrown away and the check after it evaluates a and b once more, so both are
// evaluated many times and must have no side effects. The do/while(false) wrapper makes the macro
// a single statement, even after an unbraced if.
#define EXPECT_EVENTUALLY_EQ(a, b)                                                                                     \
    do {                                                                                                               \
        (void)TW_WAIT_FOR((a) == (b), 10000);                                                                          \
        EXPECT_EQ(a, b);                                                                                               \
    } while (false)
// Takes an explicit timeout in milliseconds in place of the 10000 ms default, for values that
// animate over a known time.
#define ASSERT_EVENTUALLY_WITHIN(cond, ms) ASSERT_TRUE(TW_WAIT_FOR(cond, ms)) << "never became true: " #cond
#define ASSERT_EVENTUALLY_EQ_WITHIN(a, b, ms)                                                                          \
    do {                                                                                                               \
        (void)TW_WAIT_FOR((a) == (b), ms);                                                                             \
        ASSERT_EQ(a, b);                                                                                               \
    } while (false)
#define ASSERT_EVENTUALLY_EQ(a, b) ASSERT_EVENTUALLY_EQ_WITHIN(a, b, 10000)
