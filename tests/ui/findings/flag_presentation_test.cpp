// What the findings view shows of a flag without drawing it: labels and detail rows of the
// details JSON, the type table, and the search, type, date filters and sorts.
#include "base/display_format.h"
#include "models/flag_type_table.h"
#include "ui/findings/flag_details.h"
#include "ui/findings/flag_filter.h"
#include "ui/findings/flag_type_style.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::pair<QString, QString>>;

// Fixed audit keys map to their own words. Any other key is split at case changes and digits and
// put in sentence case, with EOB and ID kept upper case. An empty key gives an empty label.
TEST(FlagDetailsTest, LabelsArePlainWordsNeverKeys)
{
    const std::vector<std::pair<QString, QString>> cases {
        // The audit's keys have words of their own.
        {QStringLiteral("billAmount"), QStringLiteral("Amount billed")},
        {QStringLiteral("code1"), QStringLiteral("Code billed")},
        {QStringLiteral("code2"), QStringLiteral("Billed with code")},
        {QStringLiteral("billCodeType"), QStringLiteral("Code system")},
        {QStringLiteral("doubleChargeBillIds"), QStringLiteral("Bills")},
        {QStringLiteral("eobFile"), QStringLiteral("EOB file")},
        // Any other key: its words in sentence case, abbreviations kept.
        {QStringLiteral("someNewKey"), QStringLiteral("Some new key")},
        {QStringLiteral("eobLineCount"), QStringLiteral("EOB line count")},
        {QStringLiteral("claimId"), QStringLiteral("Claim ID")},
        {QStringLiteral("level2"), QStringLiteral("Level 2")},
        {QStringLiteral("3rdParty"), QStringLiteral("3rd party")},
        {QStringLiteral(""), QStringLiteral("")},
    };
    for (const auto &[key, label] : cases)
        EXPECT_EQ(FlagDetails::formatLabel(key), label) << key.toStdString();
}

// The details as each check of the audit writes them, and the rows a patient reads.
TEST(FlagDetailsTest, EachFindingsDetailsReadAsPlainRows)
{
    // A fixed today puts the 2024 appeal deadline in the past, so "(passed)" doesn't depend on
    // when the test runs.
    const QDate today(2026, 12, 17);
    // Expected dates go through the same DisplayFormat::dateText, so the test doesn't fix a date
    // format.
    const auto date = [](const char *iso) { return DisplayFormat::dateText(QString::fromLatin1(iso)); };
    // Each case has a name for the trace, the details JSON as one check writes it, and the rows
    // expected in order.
    const struct {
        const char *name;
        const char *json;
        Rows rows;
    } cases[] = {
        {"unbundling: codes explained, the rule file by its name, the indicator by its meaning",
            R"({"reason":"Unbundling rule violation detected","ruleId":"99213/36415","code1":"99213",)"
            R"("code2":"36415","description":"Office visit with draw","ruleSource":"/home/pat/Tallywick/_Rules/edits.csv",)"
            R"("billCodes":["99213","36415"],"billCodeType":"CPT","modifierIndicator":0,)"
            R"("indicatorMeaning":"Never billed together on the same date","deletionDate":null})",
            {{QStringLiteral("What the audit found"), QStringLiteral("Unbundling rule violation detected.")},
                {QStringLiteral("Rule"), QStringLiteral("99213/36415")},
                {QStringLiteral("Code billed"), QStringLiteral("99213")},
                {QStringLiteral("Billed with code"), QStringLiteral("36415")},
                {QStringLiteral("About this rule"), QStringLiteral("Office visit with draw.")},
                {QStringLiteral("Rule file"), QStringLiteral("edits.csv")},
                {QStringLiteral("Codes on the bill"), QStringLiteral("99213, 36415")},
                {QStringLiteral("Code system"), QStringLiteral("CPT")},
                {QStringLiteral("When the codes may go together"),
                    QStringLiteral("Never billed together on the same date.")}}},
        {"denial: no null, no path, amounts as money, a passed deadline said as passed",
            R"({"reason":"The insurer denied the claim","code":null,"billedAmount":640.0,"remark":null,)"
            R"("appealDeadline":"2024-03-01","serviceDate":"2024-01-15","payer":null,)"
            R"("eobFile":"/home/pat/Tallywick/_BillingDocs/2024-01-15/eob.pdf","relatedFilePaths":["/a.pdf"]})",
            {{QStringLiteral("What the audit found"), QStringLiteral("The insurer denied the claim.")},
                {QStringLiteral("Amount billed"), QStringLiteral("$640.00")},
                {QStringLiteral("Appeal deadline"), date("2024-03-01") + QStringLiteral(" (passed)")},
                {QStringLiteral("Service date"), date("2024-01-15")},
                {QStringLiteral("EOB file"), QStringLiteral("eob.pdf")}}},
        {"double charge: money with separators, bills by number",
            R"j({"reason":"Same amount $16,704.00 appears on multiple bills (possible double charge)",)j"
            R"("provider":"Valley Clinic","amount":16704.0,"date":"2024-05-01","doubleChargeCount":2,)"
            R"("doubleChargeBillIds":[1,3],"relatedFilePaths":["/vault/bill-1.pdf"]})",
            {{QStringLiteral("What the audit found"),
                 QStringLiteral("Same amount $16,704.00 appears on multiple bills (possible double charge).")},
                {QStringLiteral("Provider"), QStringLiteral("Valley Clinic")},
                {QStringLiteral("Amount billed"), QStringLiteral("$16,704.00")},
                {QStringLiteral("Service date"), date("2024-05-01")},
                {QStringLiteral("Bills with this amount"), QStringLiteral("2")},
                {QStringLiteral("Bills"), QStringLiteral("#1, #3")}}},
        {"EOB mismatch: the program's own keys hidden, EOB amounts as money",
            R"({"reason":"Provider differs","providerMismatch":true,"billProviderNormalized":"cityclinic",)"
            R"("eobMatchStatus":"Doesn't Match","eobAmounts":[100.0,25.5],"tolerance":25.0,"relatedFilePaths":["/a.png"]})",
            {{QStringLiteral("What the audit found"), QStringLiteral("Provider differs.")},
                {QStringLiteral("Amounts on the EOB"), QStringLiteral("$100.00, $25.50")},
                {QStringLiteral("Difference allowed for rounding"), QStringLiteral("$25.00")}}},
        {"the bill's date under two names is said once",
            R"({"billDate":"2024-05-01","serviceDate":"2024-05-02","eobFiles":["/x/a.pdf","/y/b.png"]})",
            {{QStringLiteral("Service date"), date("2024-05-01")},
                {QStringLiteral("EOB files"), QStringLiteral("a.pdf, b.png")}}},
        {"keys the card has no words for: plain values, nothing empty",
            R"({"count":3,"ratio":0.5,"ok":true,"no":false,"none":null,"empty":"","list":[],"o":{"a":1,"b":"x"}})",
            {{QStringLiteral("Count"), QStringLiteral("3")}, {QStringLiteral("Ratio"), QStringLiteral("0.5")},
                {QStringLiteral("Ok"), QStringLiteral("Yes")}, {QStringLiteral("No"), QStringLiteral("No")},
                {QStringLiteral("O"), QStringLiteral("A: 1, B: x")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // _getDetails returns nothing for input that isn't a JSON object, and the ASSERT then ends
        // this case before rows are built.
        const auto details = FlagDetails::_getDetails(QString::fromUtf8(c.json));
        ASSERT_TRUE(details);
        Rows rows;
        // today is passed so that rows can say whether a date such as the appeal deadline has
        // passed.
        for (const auto &row : FlagDetails::_buildDetailItems(*details, today)) {
            rows.emplace_back(row.label, row.value);
            // Every label and value is also scanned for leftovers of the raw JSON. That means the
            // word null, array brackets, or a full path into the folder the sample paths use.
            // These are caught even where the expected rows say nothing about them.
            for (const QString &text : {row.label, row.value}) {
                EXPECT_FALSE(text.contains(QStringLiteral("null"))) << text.toStdString();
                EXPECT_FALSE(text.contains(QLatin1Char('['))) << text.toStdString();
                EXPECT_FALSE(text.contains(QLatin1Char('/')) && text.contains(QStringLiteral("Tallywick")))
                    << text.toStdString();
            }
        }
        // Order and count matter. For example, billDate and serviceDate together give one "Service
        // date" row holding billDate's value, and internal keys such as providerMismatch give no
        // row.
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(FlagDetailsTest, ADenialWhoseAppealDeadlinePassedIsNotToldToAppealBeforeIt)
{
    // The advice comes from the type table, so the test doesn't fix its wording.
    const QString advice = FlagTypeTable::find(QStringLiteral("DENIED_SERVICE")).whatToDo;
    const auto details = *FlagDetails::_getDetails(QStringLiteral(R"({"appealDeadline":"2024-03-01"})"));
    const QString deny = QStringLiteral("DENIED_SERVICE");
    // Before and on the day: the type's advice; after it: said as passed, no "before the deadline".
    EXPECT_EQ(FlagDetails::whatToDo(deny, advice, details, QDate(2024, 2, 1)), advice);
    EXPECT_EQ(FlagDetails::whatToDo(deny, advice, details, QDate(2024, 3, 1)), advice);
    // Far past the deadline, the advice is replaced by a sentence that names the date and says it
    // has passed.
    const QString late = FlagDetails::whatToDo(deny, advice, details, QDate(2026, 12, 17));
    EXPECT_TRUE(late.startsWith(QStringLiteral("The appeal deadline on the EOB, ")
        + DisplayFormat::dateText(QStringLiteral("2024-03-01")) + QStringLiteral(", has passed.")))
        << late.toStdString();
    EXPECT_FALSE(late.contains(QStringLiteral("before the deadline")));
    // Without a readable deadline, and for other types, the advice stays.
    EXPECT_EQ(FlagDetails::whatToDo(deny, advice, *FlagDetails::_getDetails(QStringLiteral("{}")), QDate(2026, 1, 1)),
        advice);
    // Only DENIED_SERVICE is changed; any other type returns the advice it was given, even with a
    // passed deadline in its details.
    EXPECT_EQ(FlagDetails::whatToDo(QStringLiteral("MISSING_EOB"), QStringLiteral("x"), details, QDate(2026, 1, 1)),
        QStringLiteral("x"));
}

TEST(FlagDetailsTest, TheBillIsNamedByProviderAmountAndDate)
{
    const auto line = [](const char *json, qint64 id) {
        return FlagDetails::billLine(FlagDetails::_getDetails(QString::fromUtf8(json)), id);
    };
    // The full form is provider, money and date joined by " · ", followed by the bill number in
    // brackets.
    EXPECT_EQ(line(R"({"billProvider":"City Clinic","billAmount":6640.0,"billDate":"2024-07-15"})", 9),
        QStringLiteral("City Clinic · $6,640.00 · ") + DisplayFormat::dateText(QStringLiteral("2024-07-15"))
            + QStringLiteral(" (bill #9)"));
    // A null provider and a missing date are dropped. The amount of 12.5 shows as "$12.50".
    EXPECT_EQ(line(R"({"provider":null,"amount":12.5})", 4), QStringLiteral("$12.50 (bill #4)"));
    // With no provider, amount or date the line is just "Bill #9", capitalised because nothing
    // comes before it.
    EXPECT_EQ(line(R"({"reason":"Unbundling rule violation detected"})", 9), QStringLiteral("Bill #9"));
    EXPECT_EQ(FlagDetails::billLine(std::nullopt, 2), QStringLiteral("Bill #2"));
}

TEST(FlagDetailsTest, AbsentBrokenOrNonObjectDetailsAreNone)
{
    // Absent text, broken JSON, an array and a bare string all give no details.
    EXPECT_FALSE(FlagDetails::_getDetails(std::nullopt));
    EXPECT_FALSE(FlagDetails::_getDetails(QStringLiteral("{not json")));
    EXPECT_FALSE(FlagDetails::_getDetails(QStringLiteral("[1,2]")));
    EXPECT_FALSE(FlagDetails::_getDetails(QStringLiteral("\"text\"")));
    // An empty relatedFilePaths array still parses as details. The key is present, so
    // hasRelatedFiles is true, while the list of paths is empty.
    const auto empty = FlagDetails::_getDetails(QStringLiteral(R"({"relatedFilePaths":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(FlagDetails::hasRelatedFiles(*empty));
    EXPECT_TRUE(FlagDetails::relatedFilePaths(*empty).isEmpty());
}

TEST(FlagTypeStyleTest, KnownTypesAndUnknownInGrey)
{
    // Known types carry a title, a severity and separate card and chart colours.
    const FlagTypeStyle missing = FlagTypeStyle::forType(QStringLiteral("MISSING_EOB"));
    EXPECT_EQ(missing.title, QStringLiteral("Missing EOB"));
    EXPECT_EQ(missing.severity, QStringLiteral("Warning"));
    EXPECT_EQ(missing.cardColour, 0xFFFFA000u);
    EXPECT_EQ(FlagTypeStyle::forType(QStringLiteral("DOUBLE_CHARGE")).cardColour, 0xFFCB5A51u);
    EXPECT_EQ(FlagTypeStyle::forType(QStringLiteral("DOUBLE_CHARGE")).chartColour, 0xFFFF5252u);
    EXPECT_EQ(FlagTypeStyle::forType(QStringLiteral("EOB_MISMATCH")).chartColour, 0xFFFFB74Du);
    // The type lookup is case-sensitive: lower-case missing_eob is unknown. It is titled with its
    // raw text, gets the severity "Unknown", and is grey in both colours.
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
    // This overload adds details and a creation time for the filter tests.
    FlagsLocalData f;
    f.id = id;
    f.billId = id;
    f.flagType = QString::fromLatin1(type);
    f.detailsJson = std::move(details);
    // An invalid created time, which is the default argument, is replaced by noon on 2024-03-10.
    f.createdAt = created.isValid() ? created : QDateTime(QDate(2024, 3, 10), QTime(12, 0));
    return f;
}

// Turns the indices that apply returns into flag ids, keeping apply's order, so expectations can
// be written as ids.
std::vector<qint64> ids(const FlagFilter::FlagSet &set, const FlagFilter::Criteria &c)
{
    std::vector<qint64> out;
    for (int i : FlagFilter::apply(set, c))
        out.push_back(set.flags[size_t(i)].id);
    return out;
}

TEST(FlagFilterTest, SearchMatchesTypeOrDetailsInAnyCaseWithoutTrimming)
{
    // Flag 1 has no details at all, and flag 2 has empty details, so only its type can match a
    // search.
    const FlagFilter::FlagSet set({flag(1, "MISSING_EOB", std::nullopt), flag(2, "EOB_MISMATCH", QStringLiteral("{}")),
        flag(3, "DUPLICATE", QStringLiteral(R"({"reason":"See EOB dated"})")),
        flag(4, "DOUBLE_CHARGE", QStringLiteral(R"({"reason":"same amount"})")),
        flag(5, "UNBUNDLING_SUSPECT", QStringLiteral(R"({"reason":"eob"})"))});
    FlagFilter::Criteria c;
    c.search = QStringLiteral("eob");
    // The default sort is by id, highest first. Flags 1 and 2 match through their types and flags
    // 3 and 5 through their details. Flag 4's type and details hold no "eob".
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {5, 3, 2, 1}));
    c.search = QStringLiteral("EOB");
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {5, 3, 2, 1}));
    // A trailing space must itself be matched.
    c.search = QStringLiteral("eob ");
    // Only flag 3's "EOB dated" has a space after EOB. Types have underscores there, and flag 5's
    // text ends right after "eob".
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
    // With start on D1 and end on D2, the window runs from the start of D1-1 to the start of D2+1,
    // and both ends are excluded. Flag 1, exactly on the lower bound, is out. Flag 4, at midnight
    // ending D2, is out. Flag 5 is too early.
    c.startDate = QDateTime(d1, QTime(0, 0));
    c.endDate = QDateTime(d2, QTime(0, 0));
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {3, 2}));
    c.endDate.reset();
    // With no end date, flag 4 at midnight after D2 is now in.
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {4, 3, 2}));
    c.startDate.reset();
    c.endDate = QDateTime(d2, QTime(0, 0));
    // With no start date, flags 1 and 5 come in, and flag 4 stays out through the end bound.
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
    // Flag 5 takes the default creation time. The result is still ordered purely by id.
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {9, 7, 5, 3}));
    c.sortBy = QStringLiteral("Type");
    // Sorting by type is alphabetical: DOUBLE_CHARGE, EOB_MISMATCH, MISSING_EOB. The two
    // DOUBLE_CHARGE flags come out 3, then 5.
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {3, 5, 9, 7}));
    c.flagType = QStringLiteral("EOB_MISMATCH");
    EXPECT_EQ(ids(set, c), (std::vector<qint64> {9}));
    // The type filter is exact and case-sensitive, so lower case matches nothing.
    c.flagType = QStringLiteral("eob_mismatch");
    EXPECT_TRUE(ids(set, c).empty());
}

} // namespace
