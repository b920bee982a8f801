// The My items list's controller over a real encrypted store: reloading with and without a
// search, sorting, the day filter and a home figure's focus, deleting, storing as the other kind
// and opening a batch's files.
#include "services/documents/my_items_controller.h"

#include "database/tables.h"
#include "services/documents/file_item_service.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>

// gtest calls a PrintTo overload for the value's type when a check fails, so failing QString
// comparisons print as quoted UTF-8 text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Every timestamp falls in March 2024, on the given day and hour; at(10, 23) is 2024-03-10 23:00,
// so on the same day it sorts after at(10, 8).
QDateTime at(int day, int hour = 10)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

// Keeps the items' order, so one comparison checks both which documents are shown and how they are
// sorted.
QStringList names(const QList<FileItem> &items)
{
    QStringList out;
    for (const FileItem &i : items)
        out << i.name();
    return out;
}

// Members are built in declaration order: the database first, then the service on its connection,
// then the controller over that service. Each test gets a fresh store.
class MyItemsControllerTest : public ::testing::Test {
protected:
    // Stores one document and returns the stored copy, whose id the store assigns because an empty
    // id is passed. Passing members makes a batch, and then batchId must be given too, because it
    // is dereferenced. A batch gets a path derived from its id and no file. Any other document
    // gets a real file under the test root, so deleting and opening can be checked against disk.
    FileItem add(const QString &name, const QDateTime &uploaded, int views = 0,
        std::optional<QString> batchId = std::nullopt, std::optional<QStringList> members = std::nullopt)
    {
        QString path;
        // The kind comes from the file name unless the item turns out to be a batch.
        QString type = FileItem::kindForFileName(name);
        if (members) {
            type = QStringLiteral("batch");
            path = FileItem::batchPathFor(*batchId);
        } else {
            path = QDir(t.root()).filePath(name);
            QFile file(path);
            // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
            // functions returning void, and this one returns a FileItem.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("stored");
        }
        FileItem item(FileItem::Fields {
            .id = QString(),
            .name = name,
            .type = type,
            .path = path,
            .serviceDate = uploaded.date(),
            .uploadDate = uploaded,
            .views = views,
            .rawText = std::nullopt,
            .parsed = std::nullopt,
            .batchId = batchId,
            .batchFileIds = members,
        });
        // await blocks until the asynchronous add has finished and yields its result.
        return TestDatabase::await(fileItems.addItem(item));
    }

    void reload(const QString &query = {})
    {
        // A fatal failure here only returns from this helper, so the calling test carries on after
        // a failed reload.
        ASSERT_EQ(TestDatabase::await(controller.reload(query)), MyItemsController::Reload::Loaded);
    }

    TestDatabase t;
    FileItemService fileItems {t.db()};
    MyItemsController controller {fileItems};
};

TEST_F(MyItemsControllerTest, OnlyTheLatestReloadIsShownThoughAnEarlierOneFinishesLater)
{
    add(QStringLiteral("alpha.pdf"), at(3));
    add(QStringLiteral("beta.pdf"), at(4));
    // A search reads the store twice and the full list once, so a search typed and cleared at
    // once finishes after the clearing; it must not put its narrower list back.
    auto searching = controller.reload(QStringLiteral("alpha"));
    auto clearing = controller.reload(QString());
    // The clearing reload was started last, so it counts as current. Awaiting it first leaves the
    // earlier search to finish afterwards and report Abandoned without touching the list.
    EXPECT_EQ(TestDatabase::await(std::move(clearing)), MyItemsController::Reload::Loaded);
    EXPECT_EQ(TestDatabase::await(std::move(searching)), MyItemsController::Reload::Abandoned);
    // Default order is newest upload first: beta on day 4, then alpha on day 3.
    EXPECT_EQ(
        names(controller.displayedItems()), (QStringList {QStringLiteral("beta.pdf"), QStringLiteral("alpha.pdf")}));
}

TEST_F(MyItemsControllerTest, ReloadListsBatchesForTheirMembersWithAndWithoutASearch)
{
    const QString batchId = QStringLiteral("6f1c2a9e-1111-4222-8333-944455556666");
    const FileItem a = add(QStringLiteral("scan-a.png"), at(3), 0, batchId);
    const FileItem b = add(QStringLiteral("scan-b.png"), at(3), 0, batchId);
    // The batch row is uploaded at 11:00, after its two members, and lists their store ids as
    // members.
    add(QStringLiteral("Bulk Upload (2 files)"), at(3, 11), 0, batchId, QStringList {a.id(), b.id()});
    add(QStringLiteral("scan-single.pdf"), at(4));
    add(QStringLiteral("receipt.pdf"), at(5));
    reload();
    // Read back, a batch document is named by its batch id.
    EXPECT_EQ(names(controller.displayedItems()),
        (QStringList {QStringLiteral("receipt.pdf"), QStringLiteral("scan-single.pdf"), batchId}));
    // The members count neither in the shown list nor in allItems: three entries, not five.
    EXPECT_EQ(controller.allItems().size(), 3);
    // A search matching members shows no member alone.
    reload(QStringLiteral("scan-"));
    // "scan-" matches both members and scan-single.pdf. Only the single file appears, because
    // members are never listed alone and the batch, read back under its id, does not match.
    EXPECT_EQ(names(controller.displayedItems()), QStringList {QStringLiteral("scan-single.pdf")});
    reload();
    // Clearing the search brings back all three entries, including the batch.
    EXPECT_EQ(controller.displayedItems().size(), 3);
}

TEST_F(MyItemsControllerTest, SortKeysDayFilterAndFocusCombine)
{
    // Views per document are day3 = 5, day5 = 1, day10-late = 9 and day10 = 0; views_desc below
    // therefore gives 9, 5, 1, 0.
    const FileItem day3 = add(QStringLiteral("day3.pdf"), at(3), 5);
    add(QStringLiteral("day5.pdf"), at(5), 1);
    const FileItem late = add(QStringLiteral("day10-late.pdf"), at(10, 23), 9);
    add(QStringLiteral("day10.pdf"), at(10, 8), 0);
    reload();

    struct Case {
        const char *key;
        std::vector<const char *> order;
        const char *label;
    };
    const std::vector<Case> cases {
        {"upload_date_desc", {"day10-late.pdf", "day10.pdf", "day5.pdf", "day3.pdf"}, "Upload Date (Newest First)"},
        {"upload_date_asc", {"day3.pdf", "day5.pdf", "day10.pdf", "day10-late.pdf"}, "Upload Date (Oldest First)"},
        {"views_desc", {"day10-late.pdf", "day3.pdf", "day5.pdf", "day10.pdf"}, "Views (Most Viewed)"},
        {"no_such_key", {"day10-late.pdf", "day10.pdf", "day5.pdf", "day3.pdf"}, "Upload Date (Newest First)"},
    };
    // Each key is applied to the same loaded list, with no reload between them. An unknown key
    // falls back to newest-first, both in order and in label.
    for (const Case &c : cases) {
        QStringList order;
        for (const char *name : c.order)
            order << QString::fromLatin1(name);
        controller.setSortKey(QString::fromLatin1(c.key));
        // Streaming the key names the failing case in the message.
        EXPECT_EQ(names(controller.displayedItems()), order) << c.key;
        EXPECT_EQ(MyItemsController::sortLabel(QString::fromLatin1(c.key)), QString::fromLatin1(c.label)) << c.key;
    }

    // Days, not the span between them; the bounds are the first and last chosen day.
    controller.setSortKey(QStringLiteral("upload_date_asc"));
    // Days are given out of order. Only items on the 3rd and the 10th remain, and day5.pdf, though
    // between them, is dropped.
    controller.setFilterDates({QDate(2024, 3, 10), QDate(2024, 3, 3)});
    EXPECT_EQ(names(controller.displayedItems()),
        (QStringList {QStringLiteral("day3.pdf"), QStringLiteral("day10.pdf"), QStringLiteral("day10-late.pdf")}));
    EXPECT_EQ(controller.filterStart(), std::optional<QDate>(QDate(2024, 3, 3)));
    EXPECT_EQ(controller.filterEnd(), std::optional<QDate>(QDate(2024, 3, 10)));

    // A focus narrows further, and a reload keeps sort, days and focus.
    controller.setFocus(QStringLiteral("Needs review"), {day3.id(), late.id()});
    EXPECT_EQ(names(controller.displayedItems()),
        (QStringList {QStringLiteral("day3.pdf"), QStringLiteral("day10-late.pdf")}));
    // The new item is on a chosen day but is not among the focus ids, so after the reload it stays
    // hidden.
    add(QStringLiteral("day10-new.pdf"), at(10, 12));
    reload();
    EXPECT_EQ(names(controller.displayedItems()),
        (QStringList {QStringLiteral("day3.pdf"), QStringLiteral("day10-late.pdf")}));
    EXPECT_EQ(controller.focusLabel(), std::optional<QString>(QStringLiteral("Needs review")));

    // clearFocus reports whether a focus was set: true the first time, false when there is nothing
    // left to clear.
    EXPECT_TRUE(controller.clearFocus());
    EXPECT_FALSE(controller.clearFocus());
    controller.setFilterDates({});
    // With no focus and no days, all five documents show again under the ascending sort still set.
    EXPECT_EQ(controller.displayedItems().size(), 5);
    EXPECT_FALSE(controller.filterStart());
}

TEST_F(MyItemsControllerTest, FocusOnAMemberShowsTheMemberItself)
{
    const QString batchId = QStringLiteral("7a1c2a9e-1111-4222-8333-944455556666");
    const FileItem a = add(QStringLiteral("scan-a.png"), at(3), 0, batchId);
    const FileItem b = add(QStringLiteral("scan-b.png"), at(3), 0, batchId);
    add(QStringLiteral("Bulk Upload (2 files)"), at(3, 11), 0, batchId, QStringList {a.id(), b.id()});
    add(QStringLiteral("other.pdf"), at(4));
    reload();
    // A figure that counted the member opens the member, whose fields can then be corrected.
    controller.setFocus(QStringLiteral("Bills"), {b.id()});
    EXPECT_EQ(names(controller.displayedItems()), QStringList {QStringLiteral("scan-b.png")});
    controller.setFocus(QStringLiteral("Fields to review"), {a.id(), b.id()});
    // Two member ids give two rows, one per member, not one batch row.
    EXPECT_EQ(names(controller.displayedItems()).size(), 2);
}

TEST_F(MyItemsControllerTest, DeletesDocumentsAndBatchesWithTheirMembers)
{
    const QString batchId = QStringLiteral("8b1c2a9e-1111-4222-8333-944455556666");
    const FileItem a = add(QStringLiteral("scan-a.png"), at(3), 0, batchId);
    const FileItem b = add(QStringLiteral("scan-b.png"), at(3), 0, batchId);
    const FileItem batch
        = add(QStringLiteral("Bulk Upload (2 files)"), at(3, 11), 0, batchId, QStringList {a.id(), b.id()});
    const FileItem single = add(QStringLiteral("single.pdf"), at(4));
    reload();

    // Deleting a single document removes both its row and the file at its path.
    EXPECT_TRUE(TestDatabase::await(controller.deleteItem(single)));
    EXPECT_FALSE(QFile::exists(single.path())) << "the stored copy goes too";
    EXPECT_TRUE(TestDatabase::await(controller.deleteItem(batch)));
    // Deleting the batch removed its member rows as well as its own row.
    for (const FileItem &gone : {a, b, batch})
        EXPECT_FALSE(TestDatabase::await(fileItems.getItemById(gone.id()))) << gone.name().toStdString();
    // Deleting is no reload: the list still shows what it showed until asked again.
    EXPECT_EQ(controller.displayedItems().size(), 2);
    // Only a reload shows the deletions.
    reload();
    EXPECT_TRUE(controller.displayedItems().isEmpty());
    // Nothing left to delete.
    EXPECT_FALSE(TestDatabase::await(controller.deleteItem(single)));
}

TEST_F(MyItemsControllerTest, BatchFilesCountWhatCannotBeOpened)
{
    const QString batchId = QStringLiteral("9c1c2a9e-1111-4222-8333-944455556666");
    const FileItem a = add(QStringLiteral("scan-a.png"), at(3), 0, batchId);
    const FileItem b = add(QStringLiteral("scan-b.png"), at(3), 0, batchId);
    // Three member ids, and the last names no stored document.
    const FileItem batch = add(QStringLiteral("Bulk Upload (3 files)"), at(3, 11), 0, batchId,
        QStringList {a.id(), b.id(), QStringLiteral("99999")});
    // The member row stays, but its file is gone.
    QFile::remove(b.path());
    const auto found = TestDatabase::await(controller.batchFiles(batch));
    EXPECT_EQ(found.files, QStringList {a.path()});
    // Two cannot be opened: b, whose file was removed, and the id with no row. Only a's path is
    // returned.
    EXPECT_EQ(found.notFound, 2);
}

TEST_F(MyItemsControllerTest, ChangingTheKindStoresTheDocumentAsAnEob)
{
    const FileItem bill = add(QStringLiteral("letter.pdf"), at(3));
    reload();
    // changeKind answers with the document as it is now stored; an empty result means nothing was
    // changed.
    const auto changed = TestDatabase::await(controller.changeKind(bill, DocumentKind::Eob));
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->isEob());
    reload();
    ASSERT_EQ(controller.displayedItems().size(), 1);
    EXPECT_TRUE(controller.displayedItems().first().isEob());
    // A document no longer stored.
    FileItem gone = bill;
    TestDatabase::await(controller.deleteItem(*changed));
    // The old copy refers to a document that was stored again under the other kind and then
    // deleted, so there is nothing left to change.
    EXPECT_FALSE(TestDatabase::await(controller.changeKind(gone, DocumentKind::Eob)));
}

TEST_F(MyItemsControllerTest, AReloadNoLongerWantedChangesNothingAndAFailedOneEmptiesTheList)
{
    add(QStringLiteral("kept.pdf"), at(3));
    bool wanted = true;
    // The callback is asked whether a reload's result is still wanted. When it says no, the reload
    // reports Abandoned and the list keeps what it had.
    MyItemsController guarded(fileItems, [&] { return wanted; });
    ASSERT_EQ(TestDatabase::await(guarded.reload({})), MyItemsController::Reload::Loaded);
    ASSERT_EQ(guarded.displayedItems().size(), 1);
    add(QStringLiteral("later.pdf"), at(4));
    wanted = false;
    EXPECT_EQ(TestDatabase::await(guarded.reload({})), MyItemsController::Reload::Abandoned);
    EXPECT_EQ(names(guarded.displayedItems()), QStringList {QStringLiteral("kept.pdf")});

    // A store that fails: the list empties rather than showing stale documents.
    wanted = true;
    // Dropping the bills table makes the next reload's read fail.
    TestDatabase::await(t.db().run([](SqlConnection &c) {
        c.exec(QStringLiteral("DROP TABLE bills_local"));
        VisitsLocalCompanion visit;
        visit.dateFull = QStringLiteral("2024-03-09");
        Tables::insertVisit(c, visit);
    }));
    // A failed reload clears both lists instead of keeping the earlier ones.
    EXPECT_EQ(TestDatabase::await(guarded.reload({})), MyItemsController::Reload::Failed);
    EXPECT_TRUE(guarded.allItems().isEmpty());
    EXPECT_TRUE(guarded.displayedItems().isEmpty());
}

} // namespace
