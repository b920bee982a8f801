/*
 * Checks ParsedFields' JSON text form and its copies. toJsonText writes the seven base keys in a
 * fixed order, with nulls for unset values, and adds the newer keys only when they are set.
 * fromJsonText reads that text back and throws AppException on a wrong type or on text that is not
 * a JSON object. formatDateTime and parseDateTime carry dates as ISO text with milliseconds.
 */
#include "base/app_exception.h"
#include "models/parsed_fields.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Local time is the case that the format writes without a zone suffix.
QDateTime localMidnight(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime);
}

ParsedFields full()
{
    // Fields are given in record order: provider, code type, codes, amount in cents, detected
    // date, description and visit name, with the last four left unset.
    return ParsedFields({QStringLiteral("Springfield Clinic"), QStringLiteral("CPT"), QStringLiteral("99213, 450"),
        qint64(18500), localMidnight(2024, 3, 15), QStringLiteral("Office Visit"), QStringLiteral("Knee follow-up"),
        std::nullopt, std::nullopt, std::nullopt, std::nullopt});
}

TEST(ParsedFieldsJson, OnlyAnAmountKeepsAllSevenKeysInOrder)
{
    ParsedFields::Fields f;
    f.amountCents = 12345;
    // Even with only the amount set, every other base key appears as null in its fixed place.
    EXPECT_EQ(ParsedFields(f).toJsonText(),
        QStringLiteral("{\"provider\":null,\"codeType\":null,\"codes\":null,\"amountCents\":12345,"
                       "\"detectedDate\":null,\"description\":null,\"visitName\":null}"));
}

TEST(ParsedFieldsJson, FullRecordWritesLocalMidnightWithoutZoneAndReadsBack)
{
    const ParsedFields p = full();
    EXPECT_EQ(p.toJsonText(),
        QStringLiteral("{\"provider\":\"Springfield Clinic\",\"codeType\":\"CPT\",\"codes\":\"99213, 450\","
                       "\"amountCents\":18500,\"detectedDate\":\"2024-03-15T00:00:00.000\","
                       "\"description\":\"Office Visit\",\"visitName\":\"Knee follow-up\"}"));
    const ParsedFields back = ParsedFields::fromJsonText(p.toJsonText());
    EXPECT_EQ(back, p);
    // A value written without a zone reads back as local time, not as UTC.
    EXPECT_EQ(back.detectedDate()->timeSpec(), Qt::LocalTime);
}

TEST(ParsedFieldsJson, EmptyRecordRoundTrips)
{
    EXPECT_EQ(ParsedFields::fromJsonText(ParsedFields().toJsonText()), ParsedFields());
}

TEST(ParsedFieldsJson, NonAsciiTextSurvives)
{
    ParsedFields::Fields f;
    f.provider = QStringLiteral("Cl\u00EDnica S\u00E3o Jos\u00E9 \U0001F3E5");
    // The provider includes a character outside the basic plane, so surrogate pairs must survive
    // the round trip.
    EXPECT_EQ(ParsedFields::fromJsonText(ParsedFields(f).toJsonText()).provider(), f.provider);
}

TEST(ParsedFieldsJson, DateTimeForms)
{
    struct Case {
        QDateTime value;
        const char *text;
    };
    const Case cases[] = {
        {localMidnight(2024, 3, 15), "2024-03-15T00:00:00.000"},
        {QDateTime(QDate(2024, 12, 1), QTime(9, 5, 7, 42), Qt::LocalTime), "2024-12-01T09:05:07.042"},
        {QDateTime(QDate(2024, 3, 15), QTime(8, 0), Qt::UTC), "2024-03-15T08:00:00.000Z"},
        {localMidnight(24, 3, 15), "0024-03-15T00:00:00.000"},
        {localMidnight(-1, 3, 15), "0000-03-15T00:00:00.000"}, // 1 BC is written as year 0
    };
    // Each form must both write to and parse back from the exact text: UTC gains a Z, and years
    // below 1000 are padded to four digits.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsedFields::formatDateTime(c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(ParsedFields::parseDateTime(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(ParsedFieldsJson, ReadsOtherIsoForms)
{
    EXPECT_EQ(ParsedFields::parseDateTime(QStringLiteral("2024-03-15")), localMidnight(2024, 3, 15));
    // An offset is applied and the result is held in UTC, so 10:30 at +02:00 becomes 08:30.
    EXPECT_EQ(ParsedFields::parseDateTime(QStringLiteral("2024-03-15T10:30:00+02:00")),
        QDateTime(QDate(2024, 3, 15), QTime(8, 30), Qt::UTC));
    // Digits beyond milliseconds do not survive: .123456 reads as 123 ms.
    EXPECT_EQ(ParsedFields::parseDateTime(QStringLiteral("2024-03-15T10:30:00.123456")),
        QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0, 123), Qt::LocalTime));
    for (const char *bad : {"", "yesterday", "2024-13-01", "2024-02-30T00:00:00.000", "15/03/2024"}) {
        SCOPED_TRACE(bad);
        // Bad input, whether an impossible month or day or another layout, yields an invalid
        // QDateTime rather than a throw.
        EXPECT_FALSE(ParsedFields::parseDateTime(QString::fromLatin1(bad)).isValid());
    }
}

TEST(ParsedFieldsJson, MissingKeysAndNullsGiveNone)
{
    // Unknown keys such as extra are ignored, and keys not given come back as none.
    const ParsedFields p
        = ParsedFields::fromJsonText(QStringLiteral("{\"codes\":\"450\",\"provider\":null,\"extra\":[1]}"));
    EXPECT_EQ(p.codes(), QStringLiteral("450"));
    EXPECT_FALSE(p.provider());
    EXPECT_FALSE(p.amountCents());
    EXPECT_FALSE(p.detectedDate());
    EXPECT_FALSE(p.visitName());
}

TEST(ParsedFieldsJson, WrongTypesFail)
{
    // Cents must be a JSON integer within qint64, so quoted numbers, fractions, even 185.0, and
    // 18446744073709551615, which is beyond the signed 64-bit range, are all refused. Dates must
    // be strings that parse.
    const char *cases[] = {
        "{\"provider\":12}",
        "{\"codeType\":true}",
        "{\"codes\":[\"450\"]}",
        "{\"amountCents\":\"18500\"}",
        "{\"amountCents\":185.5}",
        "{\"amountCents\":185.0}",
        "{\"amountCents\":18446744073709551615}",
        "{\"detectedDate\":20240315}",
        "{\"detectedDate\":\"March 15\"}",
        "{\"description\":{}}",
        "{\"visitName\":1}",
        "[]",
        "\"text\"",
        "{not json",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(ParsedFields::fromJsonText(QString::fromLatin1(json)), AppException);
    }
}

// The amount due and the not-read mark are written only when set, so that rows stored before them
// keep their exact form; both read back, and a wrong type is refused like the other keys.
TEST(ParsedFieldsJson, AmountDueAndNotReadOnlyWhenSet)
{
    EXPECT_EQ(full().toJsonText().count(QStringLiteral("amountDueCents")), 0);
    EXPECT_EQ(full().toJsonText().count(QStringLiteral("notRead")), 0);

    ParsedFields::Changes changes;
    changes.amountDueCents = 4250;
    changes.notRead = true;
    const ParsedFields marked = full().copyWith(changes);
    const QString text = marked.toJsonText();
    // The new keys follow visitName, with the amount due before the not-read mark.
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"("visitName":"Knee follow-up","amountDueCents":4250,"notRead":true})")))
        << text.toStdString();
    const ParsedFields back = ParsedFields::fromJsonText(text);
    EXPECT_EQ(back, marked);
    EXPECT_EQ(back.amountDueCents(), 4250);
    EXPECT_TRUE(back.isNotRead());

    // An explicit false reads as not marked.
    EXPECT_FALSE(ParsedFields::fromJsonText(QStringLiteral(R"({"notRead":false})")).isNotRead());
    EXPECT_THROW(ParsedFields::fromJsonText(QStringLiteral(R"({"notRead":"yes"})")), AppException);
    EXPECT_THROW(ParsedFields::fromJsonText(QStringLiteral(R"({"amountDueCents":"12.00"})")), AppException);
}

// Only a date that was not read is marked, and only then written: rows read before keep their form.
TEST(ParsedFieldsJson, UnreadServiceDateOnlyWhenMarked)
{
    EXPECT_EQ(full().toJsonText().count(QStringLiteral("serviceDateRead")), 0);
    // When the key is absent, the date counts as read.
    EXPECT_TRUE(full().serviceDateRead());
    ParsedFields::Changes changes;
    changes.serviceDateRead = false;
    const ParsedFields marked = full().copyWith(changes);
    const QString text = marked.toJsonText();
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"("serviceDateRead":false})"))) << text.toStdString();
    EXPECT_EQ(ParsedFields::fromJsonText(text), marked);
    EXPECT_FALSE(ParsedFields::fromJsonText(text).serviceDateRead());
    EXPECT_TRUE(ParsedFields::fromJsonText(QStringLiteral(R"({"serviceDateRead":true})")).serviceDateRead());
    // Only a JSON boolean is accepted, so 0 is refused.
    EXPECT_THROW(ParsedFields::fromJsonText(QStringLiteral(R"({"serviceDateRead":0})")), AppException);
}

TEST(ParsedFieldsCopy, GivenFieldsReplaceAndNoneKeeps)
{
    ParsedFields::Changes changes;
    changes.provider = QStringLiteral("Mercy Hospital");
    changes.amountCents = 100;
    const ParsedFields copy = full().copyWith(changes);
    EXPECT_EQ(copy.provider(), QStringLiteral("Mercy Hospital"));
    EXPECT_EQ(copy.amountCents(), 100);
    EXPECT_EQ(copy.codes(), full().codes());
    EXPECT_EQ(copy.detectedDate(), full().detectedDate());
    EXPECT_EQ(copy.visitName(), full().visitName());
    // Empty changes give a copy equal to the original.
    EXPECT_EQ(full().copyWith({}), full());
}

} // namespace
