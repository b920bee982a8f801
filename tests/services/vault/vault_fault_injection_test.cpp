// Faults injected at the copy, the insert and the update of an upload, as failures and as stops
// (the state a killed process leaves). Afterwards no file may be without its document and no
// document out of the lists' reach, at once after a failure and after the vault repair after a stop.
#include "services/vault/vault_check_service.h"

#include "database/sql_connection.h"
#include "database/tables.h"
#include "harness/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/documents/file_item_service.h"
#include "services/intake/upload_pipeline.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

// The build's asset folder, passed to TesseractBundler so OcrService can find its bundled files.
const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

// A view that never waits on a user: the confirm dialog answers with nullopt, picking returns no
// files, and notices and redraws do nothing.
class QuietView : public UploadPipelineView {
public:
    bool isShown() const override { return true; }
    QCoro::Task<QStringList> pickFiles(QStringList) override { co_return QStringList(); }
    int showProgressDialog(const QString &) override { return 1; }
    void closeProgressDialog(int) override { }
    QCoro::Task<std::optional<ParsedFields>> showConfirmDialog(QString, ParsedFields) override
    {
        co_return std::nullopt;
    }
    void showNotice(const UploadNotice &) override { }
    void applyDateFilter() override { }
    void clearDisplayedItems() override { }
    void rebuild() override { }
};

// The file layer refuses to grow any file beyond 1 MB while it lives.
class FileSizeLimit {
public:
    // Ignores SIGXFSZ so an oversized write fails with an error instead of ending the process,
    // then lowers only the soft file-size limit to 1 MiB.
    FileSizeLimit()
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = 1 << 20;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit is restored before the signal handler, so there is no moment when an oversized
    // write would meet the default signal action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_old {};
    void (*m_signal)(int) = nullptr;
};

class VaultFaultInjectionTest : public ::testing::Test {
protected:
    // The OCR cache is cleared so results from an earlier test are not reused. The root folder is
    // made before it is stored as the override, and the pipeline gets a vault over the same store
    // as checker().
    void SetUp() override
    {
        OcrService::clearCache();
        ASSERT_TRUE(QDir().mkpath(vaultRoot()));
        prefs->setValue(PrefsService::kRootDirOverride, vaultRoot());
        auto ocr = std::make_shared<OcrService>(
            PrefsService(std::make_shared<MemoryKeyValueStore>()), TesseractBundler(kAssets));
        pipeline = UploadPipeline::create(fileItems, notifications, vault(), ocr);
        pipeline->setView(&view);
    }

    LocalVaultService vault() const { return LocalVaultService(PrefsService(prefs)); }
    QString vaultRoot() const { return dir.path() + QStringLiteral("/vault"); }
    // Picked sources live under picked/, outside the vault root, so vaultFiles() never counts
    // them.
    QString picked(const QString &name, const QByteArray &bytes = QByteArrayLiteral("a note\n")) const
    {
        const QString path = dir.path() + QStringLiteral("/picked/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A PNG with a service date and an amount, so the OCR pass has text to parse and store.
    QString pickedPng(const QString &name) const
    {
        const QString path = dir.path() + QStringLiteral("/picked/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(ocr_documents::writeTextPng(
            path, {QStringLiteral("DATE OF SERVICE: 03/15/2024"), QStringLiteral("AMOUNT DUE: $125.00")}));
        return path;
    }
    // Runs raw SQL on the test database; the tests use it to add TEMP triggers that refuse writes.
    void exec(const QString &sql)
    {
        TestDatabase::await(t.db().run([sql](SqlConnection &c) { c.exec(sql); }));
    }
    std::vector<BillsLocalData> bills()
    {
        return TestDatabase::await(t.db().run([](SqlConnection &c) { return Tables::selectBills(c); }));
    }
    // Hidden files are included, so a partial copy whose name starts with a dot is counted as a
    // file.
    QStringList vaultFiles() const
    {
        QStringList files;
        QDirIterator it(
            vaultRoot() + QStringLiteral("/_BillingDocs"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    // No OCR service is passed, so this checker only reports and files things back; it reads no
    // text.
    VaultCheckService checker()
    {
        return VaultCheckService(t.db(), fileItems, t.keychain(), vault(), nullptr, t.path());
    }

    // Every stored document is listed, or listed through a batch document that names it; every
    // vault file has its row and no partial copy is left.
    void expectNothingLostOrHidden()
    {
        const VaultCheckReport report = TestDatabase::await(checker().check());
        EXPECT_TRUE(report.integrityOk) << report.integrity.toStdString();
        EXPECT_EQ(report.orphanFiles, QStringList());
        EXPECT_EQ(report.partialCopies, QStringList());
        EXPECT_EQ(report.hiddenRows, 0);

        // An empty query returns every row, batch members included, while withoutBatchMembers
        // gives only what the lists show.
        const QList<FileItem> all = TestDatabase::await(fileItems.searchItems(QString()));
        const QList<FileItem> listed = UploadPipeline::withoutBatchMembers(all);
        QSet<QString> reachable;
        for (const FileItem &item : listed) {
            reachable.insert(item.id());
            // A member counts as reachable when a listed batch names it in batchFileIds, even
            // though the member is not listed itself.
            if (item.isBatch() && item.batchFileIds())
                for (const QString &member : *item.batchFileIds())
                    reachable.insert(member);
        }
        for (const FileItem &item : all)
            EXPECT_TRUE(reachable.contains(item.id())) << "hidden: " << item.name().toStdString();
        // The files must number exactly the rows other than batch rows: one file per document,
        // with no extra copy and none missing.
        EXPECT_EQ(vaultFiles().size(),
            qsizetype(
                all.size() - std::count_if(all.begin(), all.end(), [](const FileItem &i) { return i.isBatch(); })));
    }

    QTemporaryDir dir;
    TestDatabase t;
    FileItemService fileItems {t.db()};
    std::shared_ptr<MemoryKeyValueStore> prefs = std::make_shared<MemoryKeyValueStore>();
    NotificationService notifications {PrefsService(std::make_shared<MemoryKeyValueStore>())};
    QuietView view;
    std::shared_ptr<UploadPipeline> pipeline;
};

TEST_F(VaultFaultInjectionTest, CopyThatFailsLeavesNoFileAndTheOthersStayListed)
{
    // The middle file is 3 MiB, so its copy passes the 1 MiB limit and fails, while the two small
    // files copy normally.
    const QStringList files {picked(QStringLiteral("one.txt")),
        picked(QStringLiteral("big.txt"), QByteArray(3 << 20, 'x')), picked(QStringLiteral("three.txt"))};
    int stored = 0;
    {
        FileSizeLimit limit;
        stored = TestDatabase::await(pipeline->_processBatch(files));
    }
    EXPECT_EQ(stored, 2);
    // Three rows: the two copied documents plus the batch row that groups them.
    EXPECT_EQ(bills().size(), 3u) << "two documents and their batch document";
    expectNothingLostOrHidden();
}

TEST_F(VaultFaultInjectionTest, InsertThatFailsRemovesTheCopy)
{
    // Single file and batch alike.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON bills_local WHEN NEW.source_path LIKE '%refused%' "
                        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    // A single file whose insert fails yields nullopt instead of a row.
    EXPECT_EQ(TestDatabase::await(pipeline->_processFile(picked(QStringLiteral("refused-alone.txt")))), std::nullopt);
    const int stored = TestDatabase::await(pipeline->_processBatch(
        {picked(QStringLiteral("a.txt")), picked(QStringLiteral("refused.txt")), picked(QStringLiteral("c.txt"))}));
    EXPECT_EQ(stored, 2);
    // No copy of a refused file stays in the vault, so each failed insert took its copy back out.
    for (const QString &file : vaultFiles())
        EXPECT_FALSE(file.contains(QStringLiteral("refused"))) << file.toStdString();
    expectNothingLostOrHidden();
}

TEST_F(VaultFaultInjectionTest, UpdateThatFailsKeepsTheStoredDocumentListed)
{
    // Every update is refused, while inserts still go through: the documents are stored, but the
    // text from the OCR pass is never written.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON bills_local "
                        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    const int stored = TestDatabase::await(
        pipeline->_processBatch({pickedPng(QStringLiteral("first.png")), pickedPng(QStringLiteral("second.png"))}));
    // Both documents count as stored even though their update failed.
    EXPECT_EQ(stored, 2);
    for (const BillsLocalData &b : bills())
        EXPECT_FALSE(b.rawText.has_value()) << "the second pass could not be written";
    expectNothingLostOrHidden();
}

// What a process killed at each step leaves, then the repair.
TEST_F(VaultFaultInjectionTest, StopsAtTheCopyTheInsertAndBeforeTheBatchAreRepaired)
{
    const QDate day(2024, 3, 15);
    const QString folder = vault().getBillingDocsDir(day);
    // Stopped in the middle of the copy: a partial file of a process that no longer runs.
    const QString partial
        = folder + QLatin1Char('/') + LocalVaultService::partialPrefix() + QStringLiteral("999999999-abc");
    QFile f(partial);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("half a doc");
    f.close();
    // Stopped between the copy and the insert: a complete copy with no row.
    const QString orphan = vault().copyIntoBillingDocs(day, picked(QStringLiteral("orphan.txt")));
    // A stray file the program never wrote, outside any date folder.
    const QString stray = vaultRoot() + QStringLiteral("/_BillingDocs/stray.txt");
    QFile::copy(picked(QStringLiteral("stray.txt")), stray);
    // Stopped before the batch document: two members stored, no batch document.
    const QString batchId = QStringLiteral("6f1f4c1e-2b0a-4c55-9d59-0e6a3f1f2a10");
    for (const QString &name : {QStringLiteral("m1.txt"), QStringLiteral("m2.txt")}) {
        const QString copy = vault().copyIntoBillingDocs(day, picked(name));
        TestDatabase::await(fileItems.addItem(FileItem(FileItem::Fields {
            .id = name,
            .name = name,
            .type = QStringLiteral("other"),
            .path = copy,
            .serviceDate = day,
            .uploadDate = QDateTime::currentDateTime(),
            .views = 0,
            .rawText = std::nullopt,
            .parsed = std::nullopt,
            .batchId = batchId,
            .batchFileIds = std::nullopt,
        })));
    }

    const VaultCheckReport before = TestDatabase::await(checker().check());
    EXPECT_EQ(before.partialCopies, QStringList {partial});
    EXPECT_EQ(before.orphanFiles, (QStringList {orphan, stray}));
    EXPECT_EQ(before.ungroupedBatchMembers, 2);
    // The two grouped members still show as documents on their own, so nothing is hidden even
    // before repair.
    EXPECT_EQ(before.hiddenRows, 0) << "members of a batch cut short are listed on their own";
    EXPECT_FALSE(before.clean());

    const VaultCheckReport after = TestDatabase::await(checker().repair());
    EXPECT_TRUE(after.clean()) << after.actions.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(QFileInfo::exists(vaultRoot() + QStringLiteral("/_Recovered/stray.txt")));
    // The actions come in a fixed order: partial copies removed first, then orphans filed back,
    // then strays moved to _Recovered.
    ASSERT_EQ(after.actions.size(), 3) << after.actions.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after.actions[0], QStringLiteral("Removed the incomplete copy ") + partial);
    EXPECT_TRUE(after.actions[1].startsWith(QStringLiteral("Filed ") + orphan + QStringLiteral(" back as document ")));
    // The orphan is filed under the day of the date folder it sits in.
    EXPECT_TRUE(after.actions[1].endsWith(QStringLiteral(" of 2024-03-15")));
    EXPECT_EQ(after.actions[2],
        QStringLiteral("Moved ") + stray + QStringLiteral(" to ") + vaultRoot()
            + QStringLiteral("/_Recovered/stray.txt"));
    expectNothingLostOrHidden();
}

} // namespace
