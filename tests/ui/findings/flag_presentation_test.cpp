// What the findings view shows of a flag without drawing it: labels and detail rows of the
// details JSON, the type table, and the search, type, date filters and sorts.
#include "ui/findings/flag_details.h"
#include "ui/findings/flag_filter.h"
#include "ui/findings/flag_type_style.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::pair<QString, QString>> rowsOf(const char *json)
{
    const auto details = FlagDetails::_getDetails(QString::fromUtf8(json));
    EXPECT_TRUE(details.has_value()) << json;
    std::vector<std::pair<QString, QString>> rows;
    for (const auto &row : FlagDetails::_buildDetailItems(*details))
        rows.emplace_back(row.label, row.value);
    return rows;
}

using Rows = std::vector<std::pair<QString, QString>>;

TEST(FlagDetailsTest, FormatLabelCases)
{
    const std::vector<std::pair<QString, QString>> cases {
        {QStringLiteral("billAmount"), QStringLiteral("Bill Amount")},
        {QStringLiteral("ruleId"), QStringLiteral("Rule Id")},
        {QStringLiteral("code1"), QStringLiteral("Code1")},
        {QStringLiteral("eobMatchStatus"), QStringLiteral("Eob Match Status")},
        {QStringLiteral("visitDateFull"), QStringLiteral("Visit Date Full")},
        {QStringLiteral("doubleChargeCount"), QStringLiteral("Double Charge Count")},
        {QStringLiteral("doubleChargeBillIds"), QStringLiteral("Double Charge Bill IDs")},
        {QStringLiteral("duplicateCount"), QStringLiteral("Duplicate Count")},
        {QStringLiteral("duplicateBillIds"), QStringLiteral("Duplicate Bill IDs")},
        {QStringLiteral("eobAmounts"), QStringLiteral("EOB Amounts")},
        {QStringLiteral("billCodes"), QStringLiteral("Bill Codes")},
        // A leading capital keeps the space put before it.
        {QStringLiteral("Amount"), QStringLiteral(" Amount")},
        {QStringLiteral("ABc"), QStringLiteral(" A Bc")},
        {QStringLiteral(""), QStringLiteral("")},
        // A first letter that lower-casing changes (not A to Z) is trimmed, not upper-cased.
        {QStringLiteral("Éclair"), QStringLiteral("Éclair")},
        {QStringLiteral("3rdParty"), QStringLiteral("3rd Party")},
    };
    for (const auto &[key, label] : cases)
        EXPECT_EQ(FlagDetails::formatLabel(key), label) << key.toStdString();
}

TEST(FlagDetailsTest, UnbundlingRowsInTextOrderWithCodesJoined)
{
    const Rows rows = rowsOf(R"({"reason":"Codes billed together","ruleId":"R1","code1":"99213","code2":"36415",)"
                             R"("description":"Office visit with draw","ruleSource":"rules.csv",)"
                             R"("billCodes":["99213","36415"],"billCodeType":"CPT"})");
    const Rows expected {{QStringLiteral("Reason"), QStringLiteral("Codes billed together")},
        {QStringLiteral("Rule Id"), QStringLiteral("R1")}, {QStringLiteral("Code1"), QStringLiteral("99213")},
        {QStringLiteral("Code2"), QStringLiteral("36415")},
        {QStringLiteral("Description"), QStringLiteral("Office visit with draw")},
        {QStringLiteral("Rule Source"), QStringLiteral("rules.csv")},
        {QStringLiteral("Bill Codes"), QStringLiteral("99213, 36415")},
        {QStringLiteral("Bill Code Type"), QStringLiteral("CPT")}};
    EXPECT_EQ(rows, expected);
}

TEST(FlagDetailsTest, ValueFormsByKeyAndKind)
{
    EXPECT_EQ(rowsOf(R"({"reason":"r","duplicateBillIds":[4,9]})")[1].second, QStringLiteral("4, 9"));
    EXPECT_EQ(rowsOf(R"({"reason":"r","doubleChargeBillIds":[4,9]})")[1].second, QStringLiteral("[4, 9]"));
    // Numbers keep their stored form; words for true, false and null; objects in braces.
    const Rows mixed = rowsOf(R"({"amount":125.0,"count":3,"ok":true,"no":false,"none":null,"o":{"a":1,"b":"x"}})");
    const Rows expected {{QStringLiteral("Amount"), QStringLiteral("125.0")},
        {QStringLiteral("Count"), QStringLiteral("3")}, {QStringLiteral("Ok"), QStringLiteral("true")},
        {QStringLiteral("No"), QStringLiteral("false")}, {QStringLiteral("None"), QStringLiteral("null")},
        {QStringLiteral("O"), QStringLiteral("{a: 1, b: x}")}};
    EXPECT_EQ(mixed, expected);
    // The three list keys give no row unless they hold an array.
    EXPECT_EQ(rowsOf(R"({"reason":"r","billCodes":"99213","eobAmounts":12.5,"duplicateBillIds":null})").size(), 1u);
}

TEST(FlagDetailsTest, EobMismatchHidesProviderKeysAndRelatedFiles)
{
    const auto details = FlagDetails::_getDetails(
        QStringLiteral(R"({"reason":"Provider differs","providerMismatch":true,"billProviderNormalized":"cityclinic",)"
                       R"("eobMatchStatus":"Doesn't Match","eobAmounts":[100.0,25.5],"relatedFilePaths":["/a.png"]})"));
    ASSERT_TRUE(details);
    QStringList labels;
    for (const auto &row : FlagDetails::_buildDetailItems(*details))
        labels << row.label + QStringLiteral("=") + row.value;
    EXPECT_EQ(labels,
        (QStringList {QStringLiteral("Reason=Provider differs"), QStringLiteral("Eob Match Status=Doesn't Match"),
            QStringLiteral("EOB Amounts=100.0, 25.5")}));
    EXPECT_EQ(FlagDetails::relatedFilePaths(*details), QStringList {QStringLiteral("/a.png")});
}

TEST(FlagDetailsTest, AbsentBrokenOrNonObjectDetailsAreNone)
{
    EXPECT_FALSE(FlagDetails::_getDetails(std::nullopt));
    EXPECT_FALSE(FlagDetails::_getDetails(QStringLiteral("{not json")));
    EXPECT_FALSE(FlagDetails::_getDetails(QStringLiteral("[1,2]")));
    EXPECT_FALSE(FlagDetails::_getDetails(QStringLiteral("\"text\"")));
    const auto empty = FlagDetails::_getDetails(QStringLiteral(R"({"relatedFilePaths":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(FlagDetails::hasRelatedFiles(*empty));
    EXPECT_TRUE(FlagDetails::relatedFilePaths(*empty).isEmpty());
}

TEST(FlagTypeStyleTest, KnownTypesAndUnknownInGrey)
{
    const FlagTypeStyle missing = FlagTypeStyle::forType(QStringLiteral("MISSING_EOB"));
    EXPECT_EQ(missing.title, QStringLiteral("Missing EOB"));
    EXPECT_EQ(missing.severity, QStringLiteral("Warning"));
    EXPECT_EQ(missing.cardColour, 0xFFFFA000u);
    EXPECT_EQ(FlagTypeStyle::forType(QStringLiteral("DOUBLE_CHARGE")).cardColour, 0xFFCB5A51u);
    EXPECT_EQ(FlagTypeStyle::forType(QStringLiteral("DOUBLE_CHARGE")).chartColour, 0xFFFF5252u);
    EXPECT_EQ(FlagTypeStyle::forType(QStringLiteral("EOB_MISMATCH")).chartColour, 0xFFFFB74Du);
    const FlagTypeStyle unknown = FlagTypeStyle::forType(QStringLiteral("missing_eob"));
    EXPECT_FALSE(unknown.known);
    EXPECT_EQ(unknown.title, QStringLiteral("missing_eob"));
    EXPECT_EQ(unknown.severity, QStringLiteral("Unknown"));
    EXPECT_EQ(unknown.cardColour, 0xFF9E9E9Eu);
    EXPECT_EQ(unknown.chartColour, 0xFF9E9E9Eu);
}

// ---- filters -----------------------------------------------------------------------------------

FlagsLocalData flag(qint64 id, const char *type, std::optional<QString> details, QDateTime created = {})
{
    FlagsLocalData f;
    f.id = id;
    f.billId = id;
    f.flagType = QString::fromLatin1(type);
    f.detailsJson = std::move(details);
    f.createdAt = created.isValid() ? created : QDateTime(QDate(2024, 3, 10), QTime(12, 0));
    return f;
}

std::vector<qint64> ids(const FlagFilter::FlagSet &set, const FlagFilter::Criteria &c)
{
    std::vector<qint64> out;
    for (int i : FlagFilter::apply(set, c))
        out.push_back(set.flags[size_t(i)].id);
    return out;
}

TEST(FlagFilterTest, SearchMatchesTypeOrDetailsInAnyCaseWithoutTrimming)
{
    const FlagFilter::FlagSet set({flag(1, "MISSING_EOB", std::nullopt), flag(2, "EOB_MISMATCH", QStringLiteral("{}")),
        flag(3, "DUPLICATE", QStringLiteral(R"({"reason":"See EOB dated"})")),
        flag(4, "DOUBLE_CHARGE", QStringLiteral(R"({"reason":"same amount"})")),
        flag(5, "UNBUNDLING_SUSPECT", QStringLiteral(R"({"reason":"eob"})"))});
    FlagFilter::Criteria c;
    c.search = QStringLiteral("eob");
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {5, 3, 2, 1}));
    c.search = QStringLiteral("EOB");
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {5, 3, 2, 1}));
    // A trailing space must itself be matched.
    c.search = QStringLiteral("eob ");
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {3}));
    c.search = QStringLiteral("zzz");
    EXPECT_TRUE(ids(set, c).empty());
}

TEST(FlagFilterTest, DateWindowIsADayWideOnEachSideAndExclusive)
{
    const QDate d1(2024, 3, 10);
    const QDate d2(2024, 3, 12);
    const FlagFilter::FlagSet set({
        flag(1, "DUPLICATE", std::nullopt, QDateTime(d1.addDays(-1), QTime(0, 0))), // exactly the lower bound
        flag(2, "DUPLICATE", std::nullopt, QDateTime(d1.addDays(-1), QTime(12, 0))), // noon the day before D1
        flag(3, "DUPLICATE", std::nullopt, QDateTime(d2, QTime(23, 59, 59))), // late on D2
        flag(4, "DUPLICATE", std::nullopt, QDateTime(d2.addDays(1), QTime(0, 0))), // midnight ending D2
        flag(5, "DUPLICATE", std::nullopt, QDateTime(d1.addDays(-2), QTime(23, 0))),
    });
    FlagFilter::Criteria c;
    c.startDate = QDateTime(d1, QTime(0, 0));
    c.endDate = QDateTime(d2, QTime(0, 0));
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {3, 2}));
    c.endDate.reset();
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {4, 3, 2}));
    c.startDate.reset();
    c.endDate = QDateTime(d2, QTime(0, 0));
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {5, 3, 2, 1}));
}

TEST(FlagFilterTest, SortByIdOrTypeAndExactTypeFilter)
{
    // Creation times run against the ids: "Date" still sorts by id, highest first.
    const FlagFilter::FlagSet set({flag(7, "MISSING_EOB", std::nullopt, QDateTime(QDate(2024, 1, 1), QTime(0, 0))),
        flag(3, "DOUBLE_CHARGE", std::nullopt, QDateTime(QDate(2024, 5, 1), QTime(0, 0))),
        flag(9, "EOB_MISMATCH", std::nullopt, QDateTime(QDate(2023, 5, 1), QTime(0, 0))),
        flag(5, "DOUBLE_CHARGE", std::nullopt)});
    FlagFilter::Criteria c;
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {9, 7, 5, 3}));
    c.sortBy = QStringLiteral("Type");
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {3, 5, 9, 7}));
    c.flagType = QStringLiteral("EOB_MISMATCH");
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {9}));
    c.flagType = QStringLiteral("eob_mismatch");
    EXPECT_TRUE(ids(set, c).empty());
}

} // namespace
