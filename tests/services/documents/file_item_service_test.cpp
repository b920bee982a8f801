/*
 * Tests FileItemService against a real test database. It covers adding documents with their visit
 * upsert, reading stored bill rows back into items, updates, search, sorting, view counting and
 * removal. A fixture opens the database before each test and provides helpers that read the visit
 * and bill tables directly, insert raw bill rows, add items synchronously and write files under
 * the test root. Service coroutines are driven to completion through syncWait. Results are checked
 * both in the table rows and in the debug log lines caught by DebugLog::Capture, so log wording
 * and order are part of the contract; the sort tests call the static sortItems with no database.
 */
#include "services/documents/file_item_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/daos/flags_dao.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <ctime>

#include "harness/sync_wait.h"

#include <exception>
#include <functional>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs a coroutine task to completion on the calling thread and hands back its value, so test
// bodies can call service methods like plain functions.
template <typename T> T await(QCoro::Task<T> task)
{
    return syncWait(std::move(task));
}

// Returns the text exceptionMessage gives for whatever fn threw, or an empty string when fn
// returns normally; tests read a non-empty result as "it failed" and look for the same text inside
// the logged error lines.
QString errorText(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        return exceptionMessage(std::current_exception());
    }
    return {};
}

// Provider, code type, codes and date are fixed so that only the description and amount vary
// between documents; 1250 cents agrees with the "$12.50" in the raw text that document() sets.
ParsedFields fieldsWith(std::optional<QString> description, std::optional<qint64> cents = 1250)
{
    ParsedFields::Fields f;
    f.provider = QStringLiteral("Acme Clinic");
    f.codeType = QStringLiteral("CPT");
    f.codes = QStringLiteral("99213, 80053");
    f.amountCents = cents;
    f.detectedDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::LocalTime);
    f.description = std::move(description);
    return ParsedFields(f);
}

// The id is a UUID-shaped string that the service does not keep: an added item comes back with the
// database row id instead, and this exact string is one of the ids that find nothing.
FileItem::Fields document(const QString &path, QDate serviceDate, std::optional<ParsedFields> parsed)
{
    FileItem::Fields f;
    f.id = QStringLiteral("6f1c1d1e-0000-4000-8000-000000000001");
    f.name = path.section(QLatin1Char('/'), -1);
    f.type = FileItem::kindForFileName(f.name);
    f.path = path;
    f.serviceDate = serviceDate;
    f.uploadDate = QDateTime(QDate(2024, 4, 2), QTime(9, 30, 15), Qt::LocalTime);
    f.rawText = QStringLiteral("ACME CLINIC\nTotal due $12.50");
    f.parsed = std::move(parsed);
    return f;
}

// Each test gets a fresh database and a service bound to it, so row ids and visit lists start
// empty in every test.
class FileItemServiceTest : public ::testing::Test {
protected:
    // Opened up front so that the opening's log lines stay out of the captures.
    void SetUp() override { TestDatabase::await(m_t.db().ensureOpen()); }

    FileItemService &service() { return m_service; }
    AppDatabase &db() { return m_t.db(); }

    // Reads the visit and bill tables straight through Tables, bypassing the service, so
    // assertions see what was really written.
    std::vector<VisitsLocalData> visits()
    {
        return TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectVisits(c); }));
    }
    std::vector<BillsLocalData> bills()
    {
        return TestDatabase::await(db().run([](SqlConnection &c) { return Tables::selectBills(c); }));
    }
    // Inserts a raw bill row and returns its id; used for rows the service itself would never
    // produce, such as broken JSON or odd dates.
    qint64 insertRow(BillsLocalCompanion row)
    {
        return TestDatabase::await(db().run([row](SqlConnection &c) { return Tables::insertBill(c, row); }));
    }
    FileItem add(FileItem::Fields f) { return await(service().addItem(FileItem(std::move(f)))); }
    // Writes bytes to a file under the test root and returns its full path; EXPECT_TRUE is used
    // because gtest's ASSERT macros cannot appear in a function that returns a value.
    QString vaultFile(const QString &name, const QByteArray &bytes = "%PDF-1.4\n")
    {
        const QString path = QDir(m_t.root()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    TestDatabase m_t;
    // Declared after m_t, so m_t is fully constructed before its database is handed to the
    // service; reordering these members would pass an unconstructed database.
    FileItemService m_service {m_t.db()};
};

// ---- adding and the visit upsert -----------------------------------------------------------------

TEST_F(FileItemServiceTest, AddStoresTheBillAndReadsBackTheSameDocument)
{
    // The capture starts before the add so both the visit line and the bill line are caught.
    DebugLog::Capture cap;
    FileItem::Fields f = document(QStringLiteral("/vault/_BillingDocs/2024-03-15/scan_v2.pdf"), QDate(2024, 3, 15),
        fieldsWith(QStringLiteral("Office visit")));
    // A non-zero view count shows that add stores the views it is given instead of resetting them.
    f.views = 3;
    const FileItem added = add(f);

    const std::vector<BillsLocalData> rows = bills();
    ASSERT_EQ(rows.size(), 1u);
    // The returned item's id is the new row's integer id written as decimal text, not the UUID set
    // in f.
    EXPECT_EQ(added.id(), QString::number(rows[0].id));
    EXPECT_EQ(rows[0].visitDateFull, QStringLiteral("2024-03-15"));
    EXPECT_EQ(rows[0].provider, QStringLiteral("Acme Clinic"));
    EXPECT_EQ(rows[0].amountCents, 1250);
    EXPECT_EQ(rows[0].parsedFieldsJson, fieldsWith(QStringLiteral("Office visit")).toJsonText());
    // A plain document stores a null member list, not an empty JSON array.
    EXPECT_EQ(rows[0].batchFileIdsJson, std::nullopt);
    EXPECT_EQ(rows[0].importedAt, f.uploadDate);
    EXPECT_EQ(rows[0].views, 3);

    const std::optional<FileItem> back = await(service().getItemById(added.id()));
    ASSERT_TRUE(back);
    // Apart from the id, the item read back must equal the input field by field, including parsed
    // fields, raw text and upload time.
    FileItem::Fields expected = f;
    expected.id = added.id();
    EXPECT_EQ(back->fields(), expected);

    // Exactly two lines in this order: the visit is created first, then the bill is saved with its
    // new id and the visit date it is linked to.
    EXPECT_EQ(cap.lines(),
        (QStringList {QStringLiteral("✅ Visit record created: 2024-03-15"),
            QStringLiteral("✅ Bill saved to database with ID: ") + added.id()
                + QStringLiteral(", linked to visit 2024-03-15")}));
}

// One visit per date: every add on that date upserts the same visit, whose label becomes the
// newest document's description. A document with no description (step c), or with no parsed fields
// at all (step e), clears the label instead of leaving the previous one.
TEST_F(FileItemServiceTest, VisitLabelFollowsTheLatestDocumentOfItsDate)
{
    struct Step {
        const char *file;
        std::optional<QString> description;
        bool withFields;
        std::optional<QString> labelAfter;
        const char *logLine;
    };
    const Step steps[] = {
        {"a.pdf", QStringLiteral("Office visit"), true, QStringLiteral("Office visit"),
            "✅ Visit record created: 2024-03-15"},
        {"b.pdf", QStringLiteral("Lab work"), true, QStringLiteral("Lab work"), "✅ Visit record updated: 2024-03-15"},
        {"c.pdf", std::nullopt, true, std::nullopt, "✅ Visit record updated: 2024-03-15"},
        {"d.pdf", QStringLiteral("X-ray"), true, QStringLiteral("X-ray"), "✅ Visit record updated: 2024-03-15"},
        {"e.pdf", std::nullopt, false, std::nullopt, "✅ Visit record updated: 2024-03-15"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.file);
        DebugLog::Capture cap;
        // withFields false passes no parsed fields at all, which is a different case from parsed
        // fields that merely lack a description.
        add(document(QStringLiteral("/v/") + QLatin1String(s.file), QDate(2024, 3, 15),
            s.withFields ? std::optional(fieldsWith(s.description)) : std::nullopt));
        const auto v = visits();
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].visitLabel, s.labelAfter);
        EXPECT_TRUE(cap.contains(QString::fromUtf8(s.logLine)));
    }
    // Five bills share the single visit; distinct paths keep them clear of the store's uniqueness
    // rule.
    EXPECT_EQ(bills().size(), 5u);
}

TEST_F(FileItemServiceTest, FailedAddLeavesNeitherVisitChangeNorBill)
{
    // Stores the bill that the next add collides with.
    add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), fieldsWith(QStringLiteral("Office visit"))));
    DebugLog::Capture cap;
    // Same date and path as a stored bill: the store refuses the row after the visit was relabelled.
    const QString error = errorText(
        [&] { add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), fieldsWith(QStringLiteral("Changed")))); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bills().size(), 1u);
    ASSERT_EQ(visits().size(), 1u);
    // The label is still the first document's: the relabelling to "Changed" was undone along with
    // the refused bill, which shows that both happen in one transaction.
    EXPECT_EQ(visits()[0].visitLabel, QStringLiteral("Office visit"));

    const QStringList lines = cap.lines();
    const QString rollback = QStringLiteral("❌ Transaction rollback in addItem(): Exception: ") + error;
    const QString saving = QStringLiteral("❌ Error saving bill to database: Exception: ") + error;
    ASSERT_TRUE(lines.contains(rollback)) << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(lines.contains(saving));
    // The inner rollback line is logged before the outer save-error line, and each of the two
    // error lines comes with its own stack trace line.
    EXPECT_LT(lines.indexOf(rollback), lines.indexOf(saving));
    EXPECT_EQ(cap.linesStartingWith(QStringLiteral("Stack trace: ")).size(), 2);
}

TEST_F(FileItemServiceTest, BatchDocumentRoundTripsItsMemberIds)
{
    FileItem::Fields f
        = document(QStringLiteral("batch://0b9e3c9a-1f8e-4b6e-9a53-2c1d7e4f5a60"), QDate(2024, 3, 15), std::nullopt);
    f.name = QStringLiteral("Bulk Upload (2 files)");
    f.type = QStringLiteral("batch");
    f.rawText = std::nullopt;
    f.batchId = QStringLiteral("0b9e3c9a-1f8e-4b6e-9a53-2c1d7e4f5a60");
    f.batchFileIds = QStringList {QStringLiteral("4"), QStringLiteral("5")};
    const FileItem added = add(f);

    EXPECT_EQ(bills()[0].batchFileIdsJson, QStringLiteral("[\"4\",\"5\"]"));
    const FileItem back = *await(service().getItemById(added.id()));
    EXPECT_TRUE(back.isBatch());
    // The name read back comes from the path, so the display name given at add time is not kept.
    EXPECT_EQ(back.name(), QStringLiteral("0b9e3c9a-1f8e-4b6e-9a53-2c1d7e4f5a60"));
    EXPECT_EQ(back.batchFileIds(), f.batchFileIds);
    EXPECT_EQ(back.batchId(), f.batchId);
}

// ---- reading stored rows ------------------------------------------------------------------------

TEST_F(FileItemServiceTest, StoredRowsBecomeItems)
{
    // imported doubles as the fallback service date whenever the visit date text cannot be read as
    // year-month-day.
    const QDateTime imported(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
    struct Case {
        const char *what;
        QString path;
        QString visitDate;
        std::optional<QString> batchIdsJson;
        std::optional<QString> parsedJson;
        QString name, type;
        QDate serviceDate;
        std::optional<QStringList> batchFileIds;
        bool hasParsed;
    };
    const QString good = fieldsWith(QStringLiteral("Office visit")).toJsonText();
    // Highlights: backslash paths are split at the last '\\'; ".JPEG" maps to "image" regardless
    // of case; no extension gives "other"; unpadded "2024-3-7" is accepted; a numeric JSON member
    // 13 becomes "13"; any member list makes the type "batch" even on a plain path; a member list
    // that is malformed or not an array reads as absent; bad parsed JSON leaves parsed empty but
    // the row still loads; month 13 rolls over to January of the next year.
    const Case cases[] = {
        {"posix document", QStringLiteral("/home/u/Tallywick/_BillingDocs/2024-03-15/scan_v2.pdf"),
            QStringLiteral("2024-03-15"), std::nullopt, good, QStringLiteral("scan_v2.pdf"), QStringLiteral("pdf"),
            QDate(2024, 3, 15), std::nullopt, true},
        {"windows document", QStringLiteral("C:\\Users\\u\\Tallywick\\_BillingDocs\\2024-03-15\\Photo.JPEG"),
            QStringLiteral("2024-03-15"), std::nullopt, std::nullopt, QStringLiteral("Photo.JPEG"),
            QStringLiteral("image"), QDate(2024, 3, 15), std::nullopt, false},
        {"no extension", QStringLiteral("/v/README"), QStringLiteral("2024-3-7"), std::nullopt, std::nullopt,
            QStringLiteral("README"), QStringLiteral("other"), QDate(2024, 3, 7), std::nullopt, false},
        {"batch path", QStringLiteral("batch://9d2f"), QStringLiteral("2024-03-15"),
            QStringLiteral("[\"12\",13,\"x\"]"), std::nullopt, QStringLiteral("9d2f"), QStringLiteral("batch"),
            QDate(2024, 3, 15), QStringList {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("x")}, false},
        {"member list on a plain path", QStringLiteral("/v/group"), QStringLiteral("2024-03-15"),
            QStringLiteral("[\"1\"]"), std::nullopt, QStringLiteral("group"), QStringLiteral("batch"),
            QDate(2024, 3, 15), QStringList {QStringLiteral("1")}, false},
        {"member list not an array", QStringLiteral("batch://b1"), QStringLiteral("2024-03-15"),
            QStringLiteral("{\"a\":1}"), std::nullopt, QStringLiteral("b1"), QStringLiteral("batch"),
            QDate(2024, 3, 15), std::nullopt, false},
        {"member list not JSON", QStringLiteral("batch://b2"), QStringLiteral("2024-03-15"), QStringLiteral("[\"1\","),
            std::nullopt, QStringLiteral("b2"), QStringLiteral("batch"), QDate(2024, 3, 15), std::nullopt, false},
        {"parsed not JSON", QStringLiteral("/v/p1.pdf"), QStringLiteral("2024-03-15"), std::nullopt,
            QStringLiteral("{\"provider\": "), QStringLiteral("p1.pdf"), QStringLiteral("pdf"), QDate(2024, 3, 15),
            std::nullopt, false},
        {"parsed of wrong type", QStringLiteral("/v/p2.pdf"), QStringLiteral("2024-03-15"), std::nullopt,
            QStringLiteral("{\"amountCents\":\"1250\"}"), QStringLiteral("p2.pdf"), QStringLiteral("pdf"),
            QDate(2024, 3, 15), std::nullopt, false},
        {"parsed not an object", QStringLiteral("/v/p3.pdf"), QStringLiteral("2024-03-15"), std::nullopt,
            QStringLiteral("[1]"), QStringLiteral("p3.pdf"), QStringLiteral("pdf"), QDate(2024, 3, 15), std::nullopt,
            false},
        {"date with two pieces", QStringLiteral("/v/d1.pdf"), QStringLiteral("2024-03"), std::nullopt, std::nullopt,
            QStringLiteral("d1.pdf"), QStringLiteral("pdf"), imported.date(), std::nullopt, false},
        {"date with a word", QStringLiteral("/v/d2.pdf"), QStringLiteral("2024-March-15"), std::nullopt, std::nullopt,
            QStringLiteral("d2.pdf"), QStringLiteral("pdf"), imported.date(), std::nullopt, false},
        {"empty date", QStringLiteral("/v/d3.pdf"), QString(), std::nullopt, std::nullopt, QStringLiteral("d3.pdf"),
            QStringLiteral("pdf"), imported.date(), std::nullopt, false},
        {"month past December rolls over", QStringLiteral("/v/d4.pdf"), QStringLiteral("2024-13-01"), std::nullopt,
            std::nullopt, QStringLiteral("d4.pdf"), QStringLiteral("pdf"), QDate(2025, 1, 1), std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BillsLocalCompanion row;
        row.visitDateFull = c.visitDate;
        row.sourcePath = c.path;
        // Raw text unique to each case proves that each lookup read its own row.
        row.rawText = QString(QStringLiteral("text of ") + QLatin1String(c.what));
        row.parsedFieldsJson = c.parsedJson;
        row.batchFileIdsJson = c.batchIdsJson;
        row.importedAt = imported;
        row.views = qint64(4);
        // Each case inserts a new row, so ids grow across cases and no case sees another's row.
        const qint64 id = insertRow(row);

        const std::optional<FileItem> item = await(service().getItemById(QString::number(id)));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->id(), QString::number(id));
        EXPECT_EQ(item->name(), c.name);
        EXPECT_EQ(item->type(), c.type);
        EXPECT_EQ(item->path(), c.path);
        EXPECT_EQ(item->serviceDate(), c.serviceDate);
        EXPECT_EQ(item->uploadDate(), imported);
        EXPECT_EQ(item->views(), 4);
        EXPECT_EQ(item->rawText(), QStringLiteral("text of ") + QLatin1String(c.what));
        EXPECT_EQ(item->parsed().has_value(), c.hasParsed);
        EXPECT_EQ(item->batchFileIds(), c.batchFileIds);
    }
}

TEST_F(FileItemServiceTest, IdsThatAreNotStoredBillsFindNothingAndChangeNothing)
{
    // Stored first so that there is a real row the bad ids must not reach.
    const FileItem stored
        = add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), fieldsWith(QStringLiteral("Office visit"))));
    const auto before = bills();
    const auto visitsBefore = visits();
    // Covers empty, non-numeric, decimal, hex, a number with no row, a negative number and the
    // UUID used by document(); none of them may parse to an existing row id.
    for (const QString &id : {QStringLiteral(""), QStringLiteral("abc"), QStringLiteral("1.0"), QStringLiteral("0x1"),
             QStringLiteral("999"), QStringLiteral("-1"), QStringLiteral("6f1c1d1e-0000-4000-8000-000000000001")}) {
        SCOPED_TRACE(id.toStdString());
        DebugLog::Capture cap;
        EXPECT_FALSE(await(service().getItemById(id)));
        EXPECT_FALSE(await(service().removeItem(id)));
        // incrementViews and updateItem on an unknown id must do nothing at all and log nothing.
        await(service().incrementViews(id));
        FileItem::Fields moved = stored.fields();
        moved.id = id;
        moved.serviceDate = QDate(2025, 1, 1);
        // An update aimed at an unknown id must not create a visit for its new date either; the
        // unchanged visit list below checks this.
        await(service().updateItem(FileItem(moved)));
        EXPECT_EQ(cap.lines(), QStringList());
    }
    EXPECT_EQ(bills(), before);
    EXPECT_EQ(visits(), visitsBefore);
}

// ---- updating ------------------------------------------------------------------------------------

TEST_F(FileItemServiceTest, UpdateMovesTheBillAndKeepsBatchColumnsAndUploadTime)
{
    // The batch id given at add time must survive an update that tries to change it.
    FileItem::Fields f
        = document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), fieldsWith(QStringLiteral("Office visit")));
    f.batchId = QStringLiteral("batch-1");
    const FileItem stored = add(f);

    FileItem::Fields changed = stored.fields();
    changed.serviceDate = QDate(2024, 3, 20);
    changed.parsed = fieldsWith(QStringLiteral("Follow-up"), 9900);
    changed.batchId = QStringLiteral("other-batch");
    // The upload time and batch id in the changed fields are ignored by the update; views, date
    // and parsed fields are taken.
    changed.uploadDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::LocalTime);
    changed.views = 7;
    DebugLog::Capture cap;
    await(service().updateItem(FileItem(changed)));

    const BillsLocalData row = bills().at(0);
    EXPECT_EQ(row.visitDateFull, QStringLiteral("2024-03-20"));
    EXPECT_EQ(row.amountCents, 9900);
    EXPECT_EQ(row.description, QStringLiteral("Follow-up"));
    EXPECT_EQ(row.views, 7);
    EXPECT_EQ(row.batchId, QStringLiteral("batch-1"));
    EXPECT_EQ(row.importedAt, f.uploadDate);

    const auto v = visits();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].dateFull, QStringLiteral("2024-03-15"));
    // Moving a bill to another date upserts the new date's visit only; nothing is logged or
    // changed for the old date's visit.
    EXPECT_EQ(v[0].visitLabel, QStringLiteral("Office visit")); // the old date's visit stays as it was
    EXPECT_EQ(v[1].dateFull, QStringLiteral("2024-03-20"));
    EXPECT_EQ(v[1].visitLabel, QStringLiteral("Follow-up"));
    EXPECT_EQ(cap.lines(),
        (QStringList {QStringLiteral("✅ Visit record created: 2024-03-20"),
            QStringLiteral("✅ Bill updated with ID: ") + stored.id()
                + QStringLiteral(", linked to visit 2024-03-20")}));
}

TEST_F(FileItemServiceTest, FailedUpdateIsRolledBackAndReported)
{
    // Same path as the next bill but a different date, so both adds pass the uniqueness rule.
    add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 20), fieldsWith(QStringLiteral("Kept"))));
    const FileItem second
        = add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), fieldsWith(QStringLiteral("Office visit"))));
    const auto before = bills();

    // Moving the second onto the first's date and path breaks the store's uniqueness rule.
    FileItem::Fields clash = second.fields();
    clash.serviceDate = QDate(2024, 3, 20);
    clash.parsed = fieldsWith(QStringLiteral("Relabelled"));
    DebugLog::Capture cap;
    const QString error = errorText([&] { await(service().updateItem(FileItem(clash))); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bills(), before);
    const auto v = visits();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].dateFull, QStringLiteral("2024-03-20"));
    // The visit for 2024-03-20 keeps "Kept": the visit relabel that ran inside the failed update
    // was rolled back together with the bill change.
    EXPECT_EQ(v[0].visitLabel, QStringLiteral("Kept"));
    EXPECT_TRUE(cap.contains(QStringLiteral("❌ Transaction rollback in updateItem(): Exception: ") + error));
}

// ---- search and sort ---------------------------------------------------------------------------

TEST_F(FileItemServiceTest, SearchReturnsMatchingItemsInStoreOrder)
{
    // Three documents are added in date order; the store returns them in this insertion order.
    add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), fieldsWith(QStringLiteral("Office visit"))));
    FileItem::Fields big
        = document(QStringLiteral("/v/b.png"), QDate(2024, 3, 16), fieldsWith(QStringLiteral("MRI"), 1234567));
    ParsedFields::Changes provider;
    provider.provider = QStringLiteral("Mercy Imaging");
    // copyWith changes only the provider, so description and amount stay as fieldsWith set them.
    big.parsed = big.parsed->copyWith(provider);
    add(big);
    add(document(QStringLiteral("/v/c.pdf"), QDate(2024, 3, 17), std::nullopt));

    struct Case {
        QString query;
        QStringList names;
    };
    // Matching ignores case and looks at provider, the amount shown as dollars (1234567 cents
    // reads "12,345.67"), the file name and the raw text; "total due" matches all three through
    // the shared raw text, c.pdf included even though it has no parsed fields. An empty query
    // returns everything.
    const Case cases[] = {
        {QString(), {QStringLiteral("a.pdf"), QStringLiteral("b.png"), QStringLiteral("c.pdf")}},
        {QStringLiteral("MERCY"), {QStringLiteral("b.png")}},
        {QStringLiteral("12,345.67"), {QStringLiteral("b.png")}},
        {QStringLiteral("c.pdf"), {QStringLiteral("c.pdf")}},
        {QStringLiteral("total due"), {QStringLiteral("a.pdf"), QStringLiteral("b.png"), QStringLiteral("c.pdf")}},
        {QStringLiteral("nowhere"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        QStringList names;
        for (const FileItem &item : await(service().searchItems(c.query)))
            names.append(item.name());
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(FileItemServiceTest, SearchSeesEveryWriteMadeBetweenSearches)
{
    const FileItem a
        = add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), fieldsWith(QStringLiteral("Visit"))));
    add(document(QStringLiteral("/v/b.pdf"), QDate(2024, 3, 16), std::nullopt));
    // A second connection to the same file, as another process would have.
    AppDatabase other(AppDatabaseOptions {{}, [root = m_t.root()] { return root; }, &m_t.keychain()});

    struct Step {
        const char *what;
        std::function<void()> write;
        QString expected; // "name:views" of each item, in store order
    };
    // Each step writes in a different way and the search after it must reflect that write, so
    // results cannot come from anything cached by an earlier search.
    const Step steps[] = {
        {"nothing changed", [] {}, QStringLiteral("a.pdf:0 b.pdf:0")},
        {"views counted", [&] { await(service().incrementViews(a.id())); }, QStringLiteral("a.pdf:1 b.pdf:0")},
        {"row rewritten outside the service",
            [&] {
                TestDatabase::await(db().run([id = a.id().toLongLong()](SqlConnection &c) {
                    BillsLocalCompanion row;
                    row.sourcePath = QStringLiteral("/v/renamed.png");
                    // Only the source path is set on the row; the expected "renamed.png:1" shows
                    // that the name follows the new path while the view count from the previous
                    // step is still 1.
                    Tables::updateBill(c, id, row);
                }));
            },
            QStringLiteral("renamed.png:1 b.pdf:0")},
        {"row added by another connection",
            [&] {
                BillsLocalCompanion row;
                row.visitDateFull = QStringLiteral("2024-03-17");
                row.sourcePath = QStringLiteral("/v/c.pdf");
                TestDatabase::await(other.run([row](SqlConnection &c) { return Tables::insertBill(c, row); }));
            },
            QStringLiteral("renamed.png:1 b.pdf:0 c.pdf:0")},
        {"row removed", [&] { EXPECT_TRUE(await(service().removeItem(a.id()))); }, QStringLiteral("b.pdf:0 c.pdf:0")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.write();
        QStringList seen;
        for (const FileItem &item : await(service().searchItems(QString())))
            seen.append(item.name() + QLatin1Char(':') + QString::number(item.views()));
        EXPECT_EQ(seen.join(QLatin1Char(' ')), s.expected);
        // The count of ".pdf" in the expected string is the number of items a ".pdf" search should
        // return, e.g. "renamed.png:1 b.pdf:0" expects 1.
        EXPECT_EQ(
            await(service().searchItems(QStringLiteral(".pdf"))).size(), s.expected.count(QStringLiteral(".pdf")));
    }
}

// No fixture or database is needed, because sortItems is static and only orders the list it is
// given.
TEST(FileItemServiceSortTest, EveryKeyOrdersAsNamed)
{
    auto item = [](const char *id, int views, QDateTime upload, QDate service) {
        FileItem::Fields f;
        f.id = QLatin1String(id);
        f.views = views;
        f.uploadDate = upload;
        f.serviceDate = service;
        return FileItem(f);
    };
    const QDateTime t0(QDate(2024, 1, 1), QTime(12, 0), Qt::LocalTime);
    // Upload times that differ only by seconds, and one in UTC, must still order as instants.
    const QList<FileItem> items {
        item("a", 2, t0, QDate(2023, 6, 1)),
        item("b", 5, t0.addSecs(1), QDate(2022, 1, 1)),
        item("c", 0, t0.addDays(-3).toUTC(), QDate(2024, 2, 1)),
        item("d", 9, t0.addYears(1), QDate(2021, 5, 5)),
    };
    struct Case {
        QString key;
        QString order;
    };
    // date_* keys order by upload time just as the upload_date_* keys do. Service dates run the
    // opposite way to upload times here, so mixing the two keys would fail. An unknown or empty
    // key yields "dbac".
    const Case cases[] = {
        {QStringLiteral("views_desc"), QStringLiteral("dbac")},
        {QStringLiteral("upload_date_desc"), QStringLiteral("dbac")},
        {QStringLiteral("date_desc"), QStringLiteral("dbac")},
        {QStringLiteral("upload_date_asc"), QStringLiteral("cabd")},
        {QStringLiteral("date_asc"), QStringLiteral("cabd")},
        {QStringLiteral("service_date_desc"), QStringLiteral("cabd")},
        {QStringLiteral("service_date_asc"), QStringLiteral("dbac")},
        {QStringLiteral("something_else"), QStringLiteral("dbac")},
        {QString(), QStringLiteral("dbac")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QString order;
        for (const FileItem &i : FileItemService::sortItems(items, c.key))
            order += i.id();
        EXPECT_EQ(order, c.order);
    }
    // sortItems returns a new list; the input must stay in its original "abcd" order.
    QString unchanged;
    for (const FileItem &i : items)
        unchanged += i.id();
    EXPECT_EQ(unchanged, QStringLiteral("abcd"));

    // The views key puts 5 before 2 (no text comparison of numbers).
    const QList<FileItem> two {item("x", 2, t0, {}), item("y", 10, t0, {})};
    // Comparing the numbers puts 10 ahead of 2, whereas comparing them as text would put "2"
    // first.
    EXPECT_EQ(FileItemService::sortItems(two, QStringLiteral("views_desc")).at(0).id(), QStringLiteral("y"));
}

TEST(FileItemServiceSortTest, UploadOrderFollowsInstantsAcrossZoneChanges)
{
    // Local times around both of a year's clock changes, where the same wall-clock hour occurs
    // twice or not at all.
    const QByteArray savedTz = qgetenv("TZ");
    // The C library's zone is switched and tzset is called so that local-time conversions in this
    // test use this zone's clock changes.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QList<FileItem> items;
    int n = 0;
    for (const QDateTime &utcStart :
        {QDateTime(QDate(2024, 3, 30), QTime(22, 0), Qt::UTC), QDateTime(QDate(2024, 10, 26), QTime(22, 0), Qt::UTC),
            QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC)}) {
        // 30 steps of 600000 ms (10 minutes) cover 4 h 50 min from each start. Because 7 and 30
        // share no factor, (step * 7) % 30 reaches every offset 0–29 exactly once, in the order 0,
        // 7, 14, 21, 28, 5, and so on.
        for (int step = 0; step < 30; ++step) {
            FileItem::Fields f;
            f.id = QString::number(n++);
            // Spread over the list so that the input order is not already sorted.
            f.uploadDate = QDateTime::fromMSecsSinceEpoch(
                utcStart.toMSecsSinceEpoch() + qint64((step * 7) % 30) * 600000, Qt::LocalTime);
            items.append(FileItem(f));
        }
    }
    for (const QString &key : {QStringLiteral("upload_date_asc"), QStringLiteral("upload_date_desc")}) {
        SCOPED_TRACE(key.toStdString());
        const QList<FileItem> sorted = FileItemService::sortItems(items, key);
        ASSERT_EQ(sorted.size(), items.size());
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            // Order is checked on epoch milliseconds, the instant, because wall-clock times repeat
            // or jump around a clock change.
            const qint64 prev = sorted[i - 1].uploadDate().toMSecsSinceEpoch();
            const qint64 cur = sorted[i].uploadDate().toMSecsSinceEpoch();
            EXPECT_TRUE(key.endsWith(QLatin1String("asc")) ? prev <= cur : prev >= cur)
                << sorted[i - 1].uploadDate().toString(Qt::ISODateWithMs).toStdString() << " / "
                << sorted[i].uploadDate().toString(Qt::ISODateWithMs).toStdString();
        }
    }
    // Restores the previous zone so later tests are unaffected; isNull tells "TZ was unset" apart
    // from "TZ was set to an empty value".
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

// ---- views and removal -------------------------------------------------------------------------

TEST_F(FileItemServiceTest, IncrementViewsCountsOneViewPerCall)
{
    // A fresh document starts with 0 views, so two calls must give exactly 2.
    const FileItem stored = add(document(QStringLiteral("/v/a.pdf"), QDate(2024, 3, 15), std::nullopt));
    await(service().incrementViews(stored.id()));
    await(service().incrementViews(stored.id()));
    EXPECT_EQ(await(service().getItemById(stored.id()))->views(), 2);
}

TEST_F(FileItemServiceTest, RemoveDeletesFileThenFlagsThenBillAndKeepsTheVisit)
{
    const QString path = vaultFile(QStringLiteral("bill.pdf"));
    const FileItem stored = add(document(path, QDate(2024, 3, 15), fieldsWith(QStringLiteral("Office visit"))));
    // A second bill on the same date carries a flag of its own, which must survive the removal.
    const FileItem other = add(document(QStringLiteral("/v/other.pdf"), QDate(2024, 3, 15), std::nullopt));
    FlagsDao flags(db());
    // Two flags on the removed bill, hence "Deleted 2 associated flag(s)" in the log.
    for (const QString &type : {QStringLiteral("DUPLICATE"), QStringLiteral("MISSING_EOB")}) {
        FlagsLocalCompanion flag;
        flag.billId = stored.id().toLongLong();
        flag.flagType = type;
        TestDatabase::await(flags.insertFlag(flag));
    }
    FlagsLocalCompanion otherFlag;
    otherFlag.billId = other.id().toLongLong();
    otherFlag.flagType = QStringLiteral("DUPLICATE");
    TestDatabase::await(flags.insertFlag(otherFlag));

    DebugLog::Capture cap;
    EXPECT_TRUE(await(service().removeItem(stored.id())));
    EXPECT_FALSE(QFile::exists(path));
    // The three lines fix the order: file first, then that bill's flags, then the bill row.
    EXPECT_EQ(cap.lines(),
        (QStringList {QStringLiteral("✅ Deleted file: ") + path,
            QStringLiteral("✅ Deleted 2 associated flag(s) for bill ID: ") + stored.id(),
            QStringLiteral("✅ Deleted bill from database with ID: ") + stored.id()}));
    EXPECT_EQ(bills().size(), 1u);
    // Only the other bill's flag remains, so flags are deleted per bill id and not wholesale.
    EXPECT_EQ(TestDatabase::await(flags.getAllFlags()).size(), 1u);
    EXPECT_EQ(visits().size(), 1u);
    EXPECT_FALSE(await(service().removeItem(stored.id()))); // already gone
}

TEST_F(FileItemServiceTest, RemoveGoesOnWhateverBecameOfTheFile)
{
    const QString undeletable = QDir(m_t.root()).filePath(QStringLiteral("folder.pdf"));
    // Creating a child inside makes "folder.pdf" a non-empty directory, which cannot be removed
    // the way a file is.
    QDir().mkpath(undeletable + QStringLiteral("/inside"));
    struct Case {
        const char *what;
        QString path;
        QString fileLine; // the first log line, empty when the file step writes none
    };
    // In every case the bill row is still deleted. A batch path logs an info line and skips the
    // file step, a missing file logs nothing for that step, and an undeletable path logs a warning
    // whose message starts with the given prefix.
    const Case cases[] = {
        {"virtual batch path", QStringLiteral("batch://b-1"),
            QStringLiteral("ℹ️ Skipping file deletion for virtual batch path: batch://b-1")},
        {"file already gone", QDir(m_t.root()).filePath(QStringLiteral("gone.pdf")), QString()},
        {"file that cannot be deleted", undeletable, QStringLiteral("⚠️ Error deleting file: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FileItem stored = add(document(c.path, QDate(2024, 3, 15), std::nullopt));
        DebugLog::Capture cap;
        EXPECT_TRUE(await(service().removeItem(stored.id())));
        const QStringList lines = cap.lines();
        ASSERT_FALSE(lines.isEmpty());
        // When no file line is expected, the bill deletion line must be the only one logged.
        if (c.fileLine.isEmpty())
            EXPECT_EQ(lines.size(), 1);
        else
            EXPECT_TRUE(lines.first().startsWith(c.fileLine)) << lines.first().toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("✅ Deleted bill from database with ID: ") + stored.id());
        EXPECT_FALSE(await(service().getItemById(stored.id())));
    }
    // The directory must still exist: removal logged the failure and went on without deleting it.
    EXPECT_TRUE(QFileInfo(undeletable).isDir());
}

} // namespace
