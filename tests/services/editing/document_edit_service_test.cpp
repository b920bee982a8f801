/*
 * Tests for correcting a stored document's fields. A DocumentEdit takes field and value text
 * through assign, which either parses the value or refuses it with a sentence. Applying an edit to
 * ParsedFields marks each changed field as the user's. Those marks survive being stored as JSON
 * and being merged with a later reading of the same text. The service fixture stores a bill read
 * from fixed text and edits it through DocumentEditService. It then reads the bill again by
 * switching its kind twice, runs the audit and looks up the resulting flags by type and bill id.
 * Edits to unknown ids and to batches are checked to change nothing.
 */
#include "services/editing/document_edit_service.h"

#include "base/app_exception.h"
#include "services/audit_test_support.h"
#include "services/documents/file_item_service.h"
#include "services/parsing/document_kind_service.h"
#include "services/parsing/parsing_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>

// Makes failing QString comparisons in this file print as quoted text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// ---- the values the edit takes ------------------------------------------------------------------

struct AssignCase {
    // The case name becomes the test's name suffix through the generator passed as the last
    // argument of the instantiation.
    const char *name;
    const char *field;
    const char *value;
    /// Whether the edit holds the value as expected; empty for a value that must be refused.
    std::function<bool(const DocumentEdit &)> holds;
};

class DocumentEditAssignTest : public ::testing::TestWithParam<AssignCase> { };

TEST_P(DocumentEditAssignTest, TakesGoodValuesAndRefusesBadOnesWithAReason)
{
    const AssignCase c = GetParam();
    DocumentEdit edit;
    // assign gives back a reason when it refuses the value and nothing when it accepts it.
    const std::optional<QString> reason = edit.assign(QString::fromUtf8(c.field), QString::fromUtf8(c.value));
    // A case with no check is one whose value must be refused.
    if (!c.holds) {
        ASSERT_TRUE(reason) << "accepted " << c.value;
        EXPECT_TRUE(reason->endsWith(QLatin1Char('.'))) << "a sentence: " << reason->toStdString();
        // A refused value leaves the edit with no field set at all.
        EXPECT_TRUE(edit.isEmpty()) << "a refused value changes nothing";
        return;
    }
    ASSERT_FALSE(reason) << reason->toStdString();
    EXPECT_TRUE(c.holds(edit));
}

const QDate kToday = QDate::currentDate();

// Amounts are dollars turned into cents: "1234.5" gives 123450, "$1,234.56" gives 123456, and "80"
// gives 8000. An empty amount or provider is accepted as clearing the field: the edit holds it,
// set to an empty value. More than two decimals, a minus sign, words, misplaced thousands
// separators and 99999999999 dollars are refused. Dates must be year-month-day, and "date" is
// accepted as another name for serviceDate. Slash dates, impossible days, dates before 2000 and an
// empty date are refused.
INSTANTIATE_TEST_SUITE_P(Values, DocumentEditAssignTest,
    ::testing::Values(AssignCase {"Dollars", "amountCents", "1234.5",
                          [](const DocumentEdit &e) { return e.amountCents == std::optional<qint64>(123450); }},
        AssignCase {"DollarSignAndThousands", "amount", "$1,234.56",
            [](const DocumentEdit &e) { return e.amountCents == std::optional<qint64>(123456); }},
        AssignCase {"WholeDollars", "amountDueCents", "80",
            [](const DocumentEdit &e) { return e.amountDueCents == std::optional<qint64>(8000); }},
        AssignCase {"EmptyAmountClears", "amountCents", "",
            [](const DocumentEdit &e) { return e.amountCents && !*e.amountCents; }},
        AssignCase {"ThreeDecimals", "amountCents", "12.345", {}}, AssignCase {"Negative", "amountCents", "-5", {}},
        AssignCase {"Words", "amountDue", "twelve", {}}, AssignCase {"BadThousands", "amountCents", "1,23.00", {}},
        AssignCase {"Huge", "amountCents", "99999999999", {}},
        AssignCase {"IsoDate", "serviceDate", "2024-03-15",
            [](const DocumentEdit &e) { return e.serviceDate == QDate(2024, 3, 15); }},
        AssignCase {"DateAlias", "date", "2023-12-31",
            [](const DocumentEdit &e) { return e.serviceDate == QDate(2023, 12, 31); }},
        AssignCase {"AmericanDate", "serviceDate", "03/15/2024", {}},
        AssignCase {"NoSuchDay", "serviceDate", "2024-02-30", {}},
        AssignCase {"TooEarly", "serviceDate", "1999-12-31", {}}, AssignCase {"EmptyDate", "serviceDate", "", {}},
        AssignCase {"Kind", "kind", "EOB", [](const DocumentEdit &e) { return e.kind == DocumentKind::Eob; }},
        AssignCase {"BadKind", "kind", "receipt", {}},
        AssignCase {"Provider", "provider", "  Harbor View Clinic ",
            [](const DocumentEdit &e) {
                // Surrounding spaces are trimmed, while a line break inside the name makes the
                // value refused.
                return e.provider == std::optional<QString>(QStringLiteral("Harbor View Clinic"));
            }},
        AssignCase {
            "EmptyProviderClears", "provider", "", [](const DocumentEdit &e) { return e.provider && !*e.provider; }},
        AssignCase {"ProviderOnTwoLines", "provider", "Harbor\nView", {}},
        AssignCase {"Codes", "codes", "99213 80053-59,j1100",
            [](const DocumentEdit &e) {
                // Codes split on spaces or commas, letters are uppercased and the results are
                // joined with ", ". So "99213 80053-59,j1100" becomes "99213, 80053-59, J1100",
                // and "$40" is refused.
                return e.codes == std::optional<QString>(QStringLiteral("99213, 80053-59, J1100"));
            }},
        AssignCase {"NotACode", "codes", "99213, $40", {}},
        AssignCase {"CodeType", "codeType", "hcpcs",
            [](const DocumentEdit &e) { return e.codeType == std::optional<QString>(QStringLiteral("HCPCS")); }},
        AssignCase {"BadCodeType", "codeType", "ICD", {}},
        AssignCase {"Description", "description", "Knee X-ray",
            [](const DocumentEdit &e) {
                return e.description == std::optional<QString>(QStringLiteral("Knee X-ray"));
            }},
        AssignCase {"UnknownField", "payer", "Acme", {}}),
    [](const ::testing::TestParamInfo<AssignCase> &info) { return std::string(info.param.name); });

TEST(DocumentEditTest, AppliedFieldsBecomeTheUsersAndReadingsKeepThem)
{
    ParsedFields::Fields read;
    read.provider = QStringLiteral("Read Clinic");
    read.amountCents = 9900;
    read.description = QStringLiteral("Office visit");
    DocumentEdit edit;
    // Both assignments must be accepted; the empty amount counts as a clear, not a refusal.
    ASSERT_FALSE(edit.assign(QStringLiteral("provider"), QStringLiteral("Corrected Clinic")));
    ASSERT_FALSE(edit.assign(QStringLiteral("amountCents"), QString()));
    const ParsedFields corrected = edit.applyTo(ParsedFields(read));
    EXPECT_EQ(corrected.provider(), QStringLiteral("Corrected Clinic"));
    // The reading held 9900 cents, and the user's clear wins over it.
    EXPECT_EQ(corrected.amountCents(), std::nullopt) << "cleared on purpose";
    EXPECT_EQ(corrected.description(), QStringLiteral("Office visit"));
    // Both edited fields are marked, listed here as amountCents then provider rather than in the
    // order they were assigned.
    EXPECT_EQ(corrected.userFields(), (QStringList {QStringLiteral("amountCents"), QStringLiteral("provider")}));

    // The store keeps the marks, and a later reading keeps what the user corrected.
    const ParsedFields stored = ParsedFields::fromJsonText(corrected.toJsonText());
    // The JSON round trip keeps the values and the user marks, so the two compare equal.
    EXPECT_EQ(stored, corrected);
    ParsedFields::Fields later;
    later.provider = QStringLiteral("Misread Clinic");
    later.amountCents = 123;
    later.description = QStringLiteral("Lab work");
    // The new reading supplies every field not marked as the user's; the marked ones come from the
    // stored fields.
    const ParsedFields merged = stored.keepingUserFields(ParsedFields(later));
    EXPECT_EQ(merged.provider(), QStringLiteral("Corrected Clinic"));
    // The reading found 123 cents, but the user cleared the amount, so it stays empty.
    EXPECT_EQ(merged.amountCents(), std::nullopt);
    EXPECT_EQ(merged.description(), QStringLiteral("Lab work")) << "not the user's: the reading may replace it";
    EXPECT_EQ(merged.userFields(), stored.userFields());
    // Without marks the form of older rows stays as it was.
    EXPECT_FALSE(ParsedFields(read).toJson().contains("userFields"));
}

// ---- corrections stored, read again and audited -------------------------------------------------

const QString kBillText = QStringLiteral("HARBOR VIEW CLINIC\n"
                                         "PROVIDER: Harbor View Clinic\n"
                                         "DATE OF SERVICE: 03/15/2024\n"
                                         "Office visit 99213\n"
                                         "Amount Due $99.00\n");

// The bills added in SetUp sit beside the one each test stores, and the audit compares against
// them.
class DocumentEditServiceTest : public AuditFixture {
protected:
    void SetUp() override
    {
        // Two more bills of the same day and provider, what the corrections below are audited
        // against: one of the same amount as the corrected one, one of the same description
        // (and no amount, so that amounts do not tell them apart).
        BillSpec sameAmount;
        sameAmount.date = QStringLiteral("2024-03-15");
        sameAmount.provider = QStringLiteral("Harbor View Clinic");
        // 18500 cents is $185.00, the same amount the Amount case below corrects to, so a double
        // charge can be found.
        sameAmount.amountCents = 18500;
        sameAmount.description = QStringLiteral("X-ray");
        // The id is kept for the batch test, which lists it as a member.
        m_other = addBill(sameAmount);
        BillSpec sameDescription;
        sameDescription.date = QStringLiteral("2024-03-15");
        sameDescription.provider = QStringLiteral("Harbor View Clinic");
        sameDescription.description = QStringLiteral("Lab work");
        addBill(sameDescription);
        // The rule file pairs 80053 with 80048, the two codes the Codes case sets, so the audit
        // can flag unbundling.
        writeRuleFile(QStringLiteral("pairs.csv"), "code1,code2,description,id\n80053,80048,Panels,LAB-1\n");
    }

    /// A bill stored as an upload stores it: its text and the fields read from it.
    FileItem storeBill()
    {
        FileItem::Fields f;
        // The store replaces the id; callers use the returned item's id.
        f.id = QStringLiteral("new");
        f.name = QStringLiteral("harbor.png");
        f.type = QStringLiteral("image");
        f.path = m_t.root() + QStringLiteral("/harbor.png");
        f.serviceDate = QDate(2024, 3, 15);
        f.uploadDate = QDateTime::currentDateTime();
        f.rawText = kBillText;
        // The fixed text is parsed here, so the provider is read as "Harbor View Clinic", as the
        // kept-field test asserts.
        f.parsed = ParsingService().parse(kBillText);
        return TestDatabase::await(m_files.addItem(FileItem(f)));
    }

    std::optional<FileItem> edit(const QString &id, const QString &field, const QString &value)
    {
        DocumentEdit e;
        const std::optional<QString> reason = e.assign(field, value);
        EXPECT_FALSE(reason) << reason.value_or(QString()).toStdString();
        // The service answers with the document as stored after the edit, or with nothing when no
        // document has the id.
        return TestDatabase::await(DocumentEditService(m_files).edit(id, e));
    }

    /// Reads the document's text again by the rules of the other kind and back (Mark as EOB,
    /// Mark as bill): every field that is not the user's is read anew.
    FileItem readAgain(const FileItem &item)
    {
        DocumentKindService kinds(m_files);
        const DocumentKind other = item.isEob() ? DocumentKind::Bill : DocumentKind::Eob;
        // Switching kind reads the text again and stores the document under a new id; an EOB's id
        // starts with "eob-".
        const auto there = TestDatabase::await(kinds.changeItemKind(item.id(), other));
        EXPECT_TRUE(there);
        // The way back uses the id the first switch returned, not the original one.
        const auto back = TestDatabase::await(kinds.changeItemKind(there->id(), item.kind()));
        EXPECT_TRUE(back);
        return *back;
    }

    static nlohmann::json details(const FlagsLocalData &flag)
    {
        // A flag without details parses as an empty JSON object, so indexing it does not fail on a
        // missing value.
        return nlohmann::json::parse(flag.detailsJson.value_or(QStringLiteral("{}")).toStdString());
    }
    std::optional<FlagsLocalData> flagFor(const QString &type, qint64 billId)
    {
        // Returns the first flag of the type raised for the bill, or nothing if there is none.
        for (const FlagsLocalData &f : flagsOfType(type)) {
            if (f.billId == billId)
                return f;
        }
        return std::nullopt;
    }

    FileItemService m_files {db()};
    qint64 m_other = 0;
};

// Declared ahead, because KeptCase's audit check takes this fixture by reference before the class
// is defined.
class DocumentEditKeptTest;

struct KeptCase {
    const char *name;
    const char *field;
    const char *value;
    /// What the stored document holds of the field.
    std::function<bool(const FileItem &)> stored;
    /// What the next audit found with it; `self` is the edited bill.
    std::function<void(DocumentEditKeptTest &fixture, qint64 self)> audited;
};

// The using declarations make the inherited protected members public, so the case lambdas, defined
// outside the class, can call them.
class DocumentEditKeptTest : public DocumentEditServiceTest, public ::testing::WithParamInterface<KeptCase> {
public:
    using AuditFixture::db;
    using DocumentEditServiceTest::details;
    using DocumentEditServiceTest::flagFor;
    qint64 other() const { return m_other; }
};

TEST_P(DocumentEditKeptTest, CorrectionOutlastsReadingAgainAndTheAuditUsesIt)
{
    const KeptCase c = GetParam();
    const FileItem original = storeBill();
    ASSERT_TRUE(original.parsed());
    ASSERT_EQ(original.parsed()->provider(), QStringLiteral("Harbor View Clinic")) << "the fixture's reading";

    const std::optional<FileItem> corrected
        = edit(original.id(), QString::fromUtf8(c.field), QString::fromUtf8(c.value));
    ASSERT_TRUE(corrected);
    EXPECT_TRUE(c.stored(*corrected)) << "as answered by the edit";
    ASSERT_TRUE(corrected->parsed());
    // The edited field is marked as the user's, and the next steps rely on that mark.
    EXPECT_TRUE(corrected->parsed()->isUserField(QString::fromUtf8(c.field)));

    // Reading again with the marks in place must leave the corrected value as it is.
    const FileItem reread = readAgain(*corrected);
    EXPECT_TRUE(c.stored(reread)) << "after reading the text again";
    const auto fromStore = TestDatabase::await(m_files.getItemById(reread.id()));
    ASSERT_TRUE(fromStore);
    EXPECT_TRUE(c.stored(*fromStore)) << "as stored";
    EXPECT_TRUE(fromStore->parsed() && fromStore->parsed()->isUserField(QString::fromUtf8(c.field)));

    // The audit's result must be falsy before its flags are read.
    ASSERT_FALSE(runAudit());
    // Flags carry numeric bill ids, so the reread document's id is converted before lookup.
    c.audited(*this, reread.id().toLongLong());
}

INSTANTIATE_TEST_SUITE_P(Fields, DocumentEditKeptTest,
    ::testing::Values(
        KeptCase {"Provider", "provider", "Corrected Clinic",
            [](const FileItem &i) { return i.parsed()->provider() == QStringLiteral("Corrected Clinic"); },
            [](DocumentEditKeptTest &k, qint64 self) {
                // The edited bill has no matching EOB, so it is flagged. The flag's details show
                // the corrected provider, not the one read from the text.
                const auto flag = k.flagFor(QStringLiteral("MISSING_EOB"), self);
                ASSERT_TRUE(flag);
                EXPECT_EQ(k.details(*flag)["billProvider"], "Corrected Clinic");
            }},
        KeptCase {"ServiceDate", "serviceDate", "2024-02-01",
            [](const FileItem &i) { return i.serviceDate() == QDate(2024, 2, 1); },
            [](DocumentEditKeptTest &k, qint64 self) {
                const auto flag = k.flagFor(QStringLiteral("MISSING_EOB"), self);
                ASSERT_TRUE(flag);
                EXPECT_EQ(k.details(*flag)["billDate"], "2024-02-01");
            }},
        KeptCase {"Amount", "amountCents", "185.00",
            [](const FileItem &i) { return i.parsed()->amountCents() == std::optional<qint64>(18500); },
            [](DocumentEditKeptTest &k, qint64 self) {
                // The same amount as the other bill of the day: a double charge.
                const auto flag = k.flagFor(QStringLiteral("DOUBLE_CHARGE"), self);
                ASSERT_TRUE(flag) << "the audit compared the corrected amount";
                // Details give the amount in dollars: 18500 cents becomes 185.0.
                EXPECT_EQ(k.details(*flag)["amount"], 185.0);
            }},
        KeptCase {"Description", "description", "Lab work",
            [](const FileItem &i) { return i.parsed()->description() == QStringLiteral("Lab work"); },
            [](DocumentEditKeptTest &k, qint64 self) {
                EXPECT_TRUE(k.flagFor(QStringLiteral("DUPLICATE"), self))
                    << "the same description as another bill of the day";
            }},
        KeptCase {"Codes", "codes", "80053, 80048",
            [](const FileItem &i) { return i.parsed()->codes() == QStringLiteral("80053, 80048"); },
            [](DocumentEditKeptTest &k, qint64 self) {
                EXPECT_TRUE(k.flagFor(QStringLiteral("UNBUNDLING_SUSPECT"), self)) << "the rule's pair, as corrected";
            }},
        KeptCase {"AmountDue", "amountDueCents", "40.00",
            [](const FileItem &i) { return i.parsed()->amountDueCents() == std::optional<qint64>(4000); },
            [](DocumentEditKeptTest &k, qint64 self) {
                // The bills row is read directly to check the value reached the stored column.
                const auto rows = TestDatabase::await(k.db().run(
                    [self](SqlConnection &c) { return Tables::selectBills(c, QStringLiteral("\"id\" = ?"), {self}); }));
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(rows[0].amountDueCents, 4000) << "the column the figures read";
            }}),
    [](const ::testing::TestParamInfo<KeptCase> &info) { return std::string(info.param.name); });

TEST_F(DocumentEditServiceTest, KindCorrectionStoresAnEobWithTheFieldsAsTheyStand)
{
    const FileItem bill = storeBill();
    // Lowercase "eob" is accepted as a kind.
    const auto eob = edit(bill.id(), QStringLiteral("kind"), QStringLiteral("eob"));
    ASSERT_TRUE(eob);
    EXPECT_TRUE(eob->isEob());
    // Stored as an EOB, the document gets an id prefixed "eob-", and the fields read from the bill
    // carry over.
    EXPECT_TRUE(eob->id().startsWith(QLatin1String("eob-")));
    EXPECT_EQ(eob->parsed()->provider(), QStringLiteral("Harbor View Clinic"));
    EXPECT_TRUE(eob->parsed()->isUserField(QStringLiteral("kind")));
    // The document does not keep its bill row after being stored as an EOB.
    EXPECT_EQ(TestDatabase::await(m_files.getItemById(bill.id())), std::nullopt) << "the bill row is gone";

    ASSERT_FALSE(runAudit());
    // With the bill row gone, the audit raises no missing-EOB flag for the old bill id.
    EXPECT_FALSE(flagFor(QStringLiteral("MISSING_EOB"), bill.id().toLongLong())) << "an EOB is not audited as a bill";
}

TEST_F(DocumentEditServiceTest, UnknownDocumentsAndBatchesChangeNothing)
{
    DocumentEdit e;
    ASSERT_FALSE(e.assign(QStringLiteral("provider"), QStringLiteral("X")));
    // An unknown bill id and an unknown EOB id both give nothing back.
    EXPECT_EQ(TestDatabase::await(DocumentEditService(m_files).edit(QStringLiteral("9999"), e)), std::nullopt);
    EXPECT_EQ(TestDatabase::await(DocumentEditService(m_files).edit(QStringLiteral("eob-9999"), e)), std::nullopt);

    FileItem::Fields batch;
    batch.id = QStringLiteral("new");
    batch.name = QStringLiteral("Bulk Upload (2 files)");
    batch.type = QStringLiteral("batch");
    batch.path = FileItem::batchPathFor(QStringLiteral("b1"));
    batch.serviceDate = QDate(2024, 3, 15);
    batch.uploadDate = QDateTime::currentDateTime();
    batch.batchId = QStringLiteral("b1");
    // The members are the stored bill from SetUp and an id with no row.
    batch.batchFileIds = QStringList {QString::number(m_other), QStringLiteral("77")};
    const FileItem stored = TestDatabase::await(m_files.addItem(FileItem(batch)));
    QString error;
    // Editing a batch throws, and exceptionMessage turns the caught exception into its text.
    try {
        TestDatabase::await(DocumentEditService(m_files).edit(stored.id(), e));
    } catch (...) {
        error = exceptionMessage(std::current_exception());
    }
    EXPECT_TRUE(error.contains(QLatin1String("several files"))) << error.toStdString();
    // The batch still has no parsed fields, so the failed edit stored nothing.
    EXPECT_FALSE(TestDatabase::await(m_files.getItemById(stored.id()))->parsed());
}

} // namespace
