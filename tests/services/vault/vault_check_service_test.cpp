// The vault check over every kind of stored document (bills, EOBs, a batch with a member of each
// kind, a letter the vault keeps) with each kind of problem planted beside them; the repair mends
// what it can and never changes a document's kind or files back a copy a row owns.
#include "services/vault/vault_check_service.h"

#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "harness/memory_key_value_store.h"
#include "services/documents/file_item_service.h"
#include "services/eob_documents.h"
#include "services/ocr/ocr_service.h"
#include "services/ocr_documents.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const QString kAssets = QStringLiteral(TALLYWICK_BUILD_ASSET_DIR);

class VaultCheckServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OcrService::clearCache();
        prefs->setValue(PrefsService::kRootDirOverride, root());
    }

    QString root() const { return t.root(); }
    LocalVaultService vault() const { return LocalVaultService(PrefsService(prefs)); }
    QString dated(const char *date, const QString &name) const
    {
        return QDir(root()).filePath(QStringLiteral("_BillingDocs/") + QLatin1String(date) + QLatin1Char('/') + name);
    }
    QString dated(const char *date, const char *name) const { return dated(date, QString::fromLatin1(name)); }
    static QString write(const QString &path, const QByteArray &bytes = QByteArrayLiteral("%PDF-1.4 a page\n"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    FileItem store(const QString &path, DocumentKind kind, std::optional<QString> batchId = std::nullopt)
    {
        const QString name = QFileInfo(path).fileName();
        // Filed under its date folder's day; a file outside the folders under a day of its own.
        QDate service = QDate::fromString(QFileInfo(path).dir().dirName(), QStringLiteral("yyyy-MM-dd"));
        if (!service.isValid())
            service = QDate(2024, 3, 11);
        return TestDatabase::await(items.addItem(FileItem(FileItem::Fields {
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .name = name,
            .type = FileItem::kindForFileName(name),
            .path = path,
            .serviceDate = service,
            .uploadDate = QDateTime::currentDateTime(),
            .views = 0,
            .rawText = std::nullopt,
            .parsed = std::nullopt,
            .batchId = std::move(batchId),
            .batchFileIds = std::nullopt,
            .kind = kind,
        })));
    }
    FileItem storeBatch(const QString &batchId, const QStringList &memberIds)
    {
        return TestDatabase::await(items.addItem(FileItem(FileItem::Fields {
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .name = QStringLiteral("Bulk Upload (2 files)"),
            .type = QStringLiteral("batch"),
            .path = FileItem::batchPathFor(batchId),
            .serviceDate = QDate(2024, 3, 7),
            .uploadDate = QDateTime::currentDateTime(),
            .views = 0,
            .rawText = std::nullopt,
            .parsed = std::nullopt,
            .batchId = batchId,
            .batchFileIds = memberIds,
        })));
    }
    VaultCheckService checker(std::shared_ptr<OcrService> ocr = nullptr)
    {
        return VaultCheckService(t.db(), items, t.keychain(), vault(), std::move(ocr));
    }
    /// Path -> kind of every stored document with a file.
    QMap<QString, QString> storedKinds()
    {
        QMap<QString, QString> kinds;
        for (const BillsLocalData &bill : TestDatabase::await(BillsDao(t.db()).getAllBills()))
            if (!FileItem::isBatchPath(bill.sourcePath))
                kinds.insert(bill.sourcePath,
                    kinds.contains(bill.sourcePath) ? QStringLiteral("twice") : QStringLiteral("bill"));
        for (const EobsLocalData &eob : TestDatabase::await(EobsDao(t.db()).getAllEobs()))
            kinds.insert(
                eob.sourcePath, kinds.contains(eob.sourcePath) ? QStringLiteral("twice") : QStringLiteral("eob"));
        return kinds;
    }

    TestDatabase t;
    FileItemService items {t.db()};
    std::shared_ptr<MemoryKeyValueStore> prefs = std::make_shared<MemoryKeyValueStore>();
};

TEST_F(VaultCheckServiceTest, EveryKindOfDocumentIsKnownAndEveryKindOfProblemFound)
{
    // Documents of every kind, each with its file.
    const FileItem bill = store(write(dated("2024-03-05", "bill.pdf")), DocumentKind::Bill);
    const FileItem eob = store(write(dated("2024-03-05", "eob.pdf")), DocumentKind::Eob);
    const QString batchId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const FileItem billMember = store(write(dated("2024-03-07", "member-bill.pdf")), DocumentKind::Bill, batchId);
    const FileItem eobMember = store(write(dated("2024-03-07", "member-eob.pdf")), DocumentKind::Eob, batchId);
    storeBatch(batchId, {billMember.id(), eobMember.id()});
    store(write(dated("2024-03-08", "letter.txt"), "Dear patient, ...\n"), DocumentKind::Bill);
    // A clean vault first: nothing reported, whatever the kinds.
    {
        const VaultCheckReport report = TestDatabase::await(checker().check());
        EXPECT_TRUE(report.clean()) << report.orphanFiles.join(u' ').toStdString();
        EXPECT_EQ(report.documents.bills, 2);
        EXPECT_EQ(report.documents.eobs, 1);
        EXPECT_EQ(report.documents.batches, 1);
        EXPECT_EQ(report.documents.batchMembers, 2);
    }

    // Each kind of problem: files gone from documents of both kinds, copies no row owns (a bill's
    // and an EOB's), a stray outside the date folders, a copy cut short by a stopped program, and
    // a document whose file lies outside the vault.
    const FileItem goneBill = store(write(dated("2024-03-09", "gone-bill.pdf")), DocumentKind::Bill);
    const FileItem goneEob = store(write(dated("2024-03-09", "gone-eob.pdf")), DocumentKind::Eob);
    QFile::remove(goneBill.path());
    QFile::remove(goneEob.path());
    const QString orphanBill = dated("2024-03-10", "orphan-bill.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(orphanBill).absolutePath()));
    ASSERT_TRUE(ocr_documents::writeTextPng(orphanBill, ocr_documents::billLines()));
    const QString orphanEob = dated("2024-03-10", "orphan-eob.png");
    ASSERT_TRUE(ocr_documents::writeTextPng(orphanEob, eob_documents::summaryEob().lines));
    const QString stray = write(QDir(root()).filePath(QStringLiteral("_BillingDocs/stray.pdf")));
    const QString partial
        = write(dated("2024-03-10", LocalVaultService::partialPrefix() + QStringLiteral("999999999-x.pdf")));
    const QString outside = QStringLiteral("/nonexistent-elsewhere/outside.pdf");
    store(outside, DocumentKind::Bill);

    const QMap<QString, QString> kindsBefore = storedKinds();
    const VaultCheckReport found = TestDatabase::await(checker().check());
    EXPECT_FALSE(found.clean());
    EXPECT_EQ(found.missingFiles, QStringList({goneBill.path(), goneEob.path()}));
    EXPECT_EQ(found.orphanFiles, QStringList({orphanBill, orphanEob, stray}));
    EXPECT_EQ(found.partialCopies, QStringList {partial});
    EXPECT_EQ(found.outsideVault, QStringList {outside});
    EXPECT_EQ(found.hiddenRows, 0);
    EXPECT_EQ(found.documents.bills, 4);
    EXPECT_EQ(found.documents.eobs, 2);

    auto ocr = std::make_shared<OcrService>(
        PrefsService(std::make_shared<MemoryKeyValueStore>()), TesseractBundler(kAssets));
    const VaultCheckReport after = TestDatabase::await(checker(ocr).repair());
    EXPECT_EQ(after.orphanFiles, QStringList());
    EXPECT_EQ(after.partialCopies, QStringList());
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(QFileInfo::exists(stray));
    EXPECT_TRUE(QFileInfo::exists(QDir(root()).filePath(QStringLiteral("_Recovered/stray.pdf"))));
    // What the repair cannot mend is still reported, so the vault is not clean.
    EXPECT_EQ(after.missingFiles, found.missingFiles);
    EXPECT_EQ(after.outsideVault, found.outsideVault);
    EXPECT_FALSE(after.clean());

    // No stored document changed its kind or gained a second row; the orphans came back as what
    // their text says.
    QMap<QString, QString> expected = kindsBefore;
    expected.insert(orphanBill, QStringLiteral("bill"));
    expected.insert(orphanEob, QStringLiteral("eob"));
    EXPECT_EQ(storedKinds(), expected);
    EXPECT_EQ(after.documents.bills, 5);
    EXPECT_EQ(after.documents.eobs, 3);
    EXPECT_EQ(after.documents.batchMembers, 2);
    EXPECT_TRUE(after.actions.filter(QStringLiteral("orphan-eob.png back as EOB")).size() == 1)
        << after.actions.join(u'\n').toStdString();

    // Once the gone documents are deleted and the outside one too, the vault is clean, and a
    // second repair finds nothing to do.
    EXPECT_TRUE(TestDatabase::await(items.removeItem(goneBill.id())));
    EXPECT_TRUE(TestDatabase::await(items.removeItem(goneEob.id())));
    TestDatabase::await(t.db().run([](SqlConnection &c) {
        c.execute(QStringLiteral("DELETE FROM bills_local WHERE source_path = ?"),
            {QStringLiteral("/nonexistent-elsewhere/outside.pdf")});
    }));
    const VaultCheckReport clean = TestDatabase::await(checker(ocr).repair());
    EXPECT_TRUE(clean.clean()) << clean.missingFiles.join(u' ').toStdString();
    EXPECT_EQ(clean.actions, QStringList {QStringLiteral("Nothing to repair")});
    EXPECT_EQ(storedKinds().value(bill.path()), QStringLiteral("bill"));
    EXPECT_EQ(storedKinds().value(eob.path()), QStringLiteral("eob"));
}

} // namespace
