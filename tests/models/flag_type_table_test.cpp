/*
 * Pins FlagTypeTable's known flag types to their titles, severities, notification titles and four
 * colours, one per view, in the order known() lists them. It also checks that find() gives any
 * other type text a fixed unknown entry titled by that text.
 */
#include "models/flag_type_table.h"

#include <gtest/gtest.h>

namespace {

TEST(FlagTypeTable, KnownTypesInChartOrderWithEveryViewsColours)
{
    struct Row {
        const char *type, *title, *severity, *notificationTitle;
        QRgb card, chart, report, reportRow;
    };
    const Row rows[] = {
        {"MISSING_EOB", "Missing EOB", "Warning", "Missing EOB", 0xFFFFA000, 0xFFFFA000, 0xFFFFA000, 0xFFFFF3E0},
        {"AMOUNT_MISMATCH", "Amount Mismatch", "Critical", "Amount Mismatch", 0xFFE53935, 0xFFE53935, 0xFFE53935,
            0xFFFFEBEE},
        {"EOB_MISMATCH", "EOB Mismatch", "Warning", "EOB Mismatch", 0xFFEACF74, 0xFFFFB74D, 0xFFE53935, 0xFFFFEBEE},
        {"DUPLICATE", "Duplicate", "Warning", "Duplicate", 0xFF6BA7F2, 0xFF6BA7F2, 0xFF42A5F5, 0xFFE3F2FD},
        {"DUPLICATE_SUSPECT", "Duplicate Suspect", "Moderate", "Duplicate Suspect", 0xFF97BAD4, 0xFF42A5F5, 0xFF42A5F5,
            0xFFE3F2FD},
        {"DOUBLE_CHARGE", "Double Charge", "Critical", "Double Charge", 0xFFCB5A51, 0xFFFF5252, 0xFFE53935, 0xFFFFEBEE},
        {"UNBUNDLING_SUSPECT", "Unbundling Suspect", "Moderate", "Unbundling Suspect", 0xFF1F324F, 0xFF1F324F,
            0xFF7B61FF, 0xFFF3F0FF},
        {"PATIENT_SHARE_MISMATCH", "Patient Share Mismatch", "Critical", "Patient Share Mismatch", 0xFFD84315,
            0xFFD84315, 0xFFD84315, 0xFFFBE9E7},
        {"DENIED_SERVICE", "Denied Service", "Critical", "Denied Service", 0xFF8E24AA, 0xFF8E24AA, 0xFF8E24AA,
            0xFFF3E5F5},
        {"SERVICE_NOT_ON_EOB", "Service Not on EOB", "Warning", "Service Not on EOB", 0xFF00897B, 0xFF00897B,
            0xFF00897B, 0xFFE0F2F1},
    };
    const auto &known = FlagTypeTable::known();
    // The table holds exactly the ten rows below, and the loop pairs known()[i] with rows[i], so
    // reordering the table also fails the test.
    ASSERT_EQ(known.size(), std::size(rows));
    for (std::size_t i = 0; i < known.size(); ++i) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.type);
        // Looks each row up by its type text and compares the result with the entry at the same
        // index of known().
        const FlagTypeInfo info = FlagTypeTable::find(QString::fromLatin1(r.type));
        EXPECT_EQ(known[i].type, info.type);
        EXPECT_TRUE(info.known);
        EXPECT_EQ(info.title, QString::fromLatin1(r.title));
        EXPECT_EQ(info.severity, QString::fromLatin1(r.severity));
        EXPECT_EQ(info.notificationTitle, QString::fromLatin1(r.notificationTitle));
        // Colours are compared as whole ARGB values, alpha included.
        EXPECT_EQ(info.cardColor.rgba(), r.card);
        EXPECT_EQ(info.chartColor.rgba(), r.chart);
        EXPECT_EQ(info.reportColor.rgba(), r.report);
        EXPECT_EQ(info.reportRowColor.rgba(), r.reportRow);
        // Chart label and icon are only required to be present, not pinned to values.
        EXPECT_FALSE(info.chartLabel.isEmpty());
        EXPECT_FALSE(info.icon.isEmpty());
        // Every known type explains itself in plain words, and its notification is titled as the card is.
        EXPECT_FALSE(info.why.isEmpty());
        EXPECT_FALSE(info.whatToDo.isEmpty());
        EXPECT_EQ(info.notificationTitle, info.title);
    }
}

TEST(FlagTypeTable, OtherTypesAreGreyUnderTheirOwnText)
{
    // Lookup is by exact text: the lower-case form of a known type and the empty string are both
    // unknown.
    for (const char *type : {"SOMETHING_NEW", "missing_eob", ""}) {
        SCOPED_TRACE(type);
        const FlagTypeInfo info = FlagTypeTable::find(QString::fromLatin1(type));
        EXPECT_FALSE(info.known);
        // An unknown type keeps its own text as title and notification title, and gets the Unknown
        // severity and the fixed colours below.
        EXPECT_EQ(info.title, QString::fromLatin1(type));
        EXPECT_EQ(info.notificationTitle, QString::fromLatin1(type));
        EXPECT_EQ(info.severity, QStringLiteral("Unknown"));
        EXPECT_EQ(info.cardColor.rgba(), 0xFF9E9E9EU);
        EXPECT_EQ(info.chartColor.rgba(), 0xFF9E9E9EU);
        EXPECT_EQ(info.reportColor.rgba(), 0xFF1A1A1AU);
        EXPECT_EQ(info.reportRowColor.rgba(), 0xFFF9F9FBU);
        // Unlike known types, an unknown type has no chart label.
        EXPECT_TRUE(info.chartLabel.isEmpty());
    }
}

} // namespace
