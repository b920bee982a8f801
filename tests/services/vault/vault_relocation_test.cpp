// A vault anywhere: restored from a backup into a new folder after the old one is gone, and moved
// (renamed) as a whole. Documents, their files, findings and their related files, the audit and
// the vault check all use the new place with no repair.
#include "database/daos/flags_dao.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "services/app/notification_service.h"
#include "services/audit/audit_service.h"
#include "services/backup/backup_service.h"
#include "services/documents/file_item_service.h"
#include "services/security/keychain_service.h"
#include "services/vault/vault_check_service.h"
#include "support/test_database.h"
#include "support/vault_v4_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

/// One run of the program on the vault at `root`: its preferences point there, its keyring is
/// `store`.
struct Program {
    Program(const QString &root, std::shared_ptr<MemoryCredentialStore> store)
        : root(root),
          prefs(std::make_shared<MemoryKeyValueStore>()),
          credentials(std::move(store)),
          keychain(credentials),
          db(AppDatabaseOptions {{}, [root] { return root; }, &keychain}),
          items(db),
          notifications(PrefsService(std::make_shared<MemoryKeyValueStore>()))
    {
        prefs->setValue(PrefsService::kRootDirOverride, root);
    }
    LocalVaultService vault() const { return LocalVaultService(PrefsService(prefs)); }
    VaultCheckReport check() { return TestDatabase::await(VaultCheckService(db, items, keychain, vault()).check()); }
    void audit()
    {
        TestDatabase::await(
            AuditService(db, notifications, vault()).runAudit([](double, const QString &, const QString &) {}));
    }

    /// Every path the findings name.
    QStringList relatedFiles()
    {
        QStringList paths;
        for (const FlagsLocalData &flag : TestDatabase::await(FlagsDao(db).getAllFlags())) {
            const auto details = nlohmann::json::parse(flag.detailsJson.value_or(QStringLiteral("{}")).toStdString());
            for (const char *key : {"relatedFilePaths", "eobFiles"})
                if (details.contains(key))
                    for (const auto &path : details[key])
                        paths << QString::fromStdString(path.get<std::string>());
        }
        return paths;
    }

    /// Every document listed, with its file at `root`, and every finding's files there too.
    void expectAllHere(int findings)
    {
        const QList<FileItem> all = TestDatabase::await(items.searchItems(QString()));
        EXPECT_EQ(all.size(), 6) << "4 bills (one a batch document) and 2 EOBs";
        int files = 0;
        for (const FileItem &item : all) {
            if (item.isBatch())
                continue;
            ++files;
            EXPECT_TRUE(item.path().startsWith(root + QLatin1Char('/'))) << item.path().toStdString();
            EXPECT_TRUE(QFileInfo::exists(item.path())) << item.path().toStdString();
        }
        EXPECT_EQ(files, 5);
        const QStringList related = relatedFiles();
        EXPECT_EQ(TestDatabase::await(FlagsDao(db).getAllFlags()).size(), size_t(findings));
        EXPECT_FALSE(related.isEmpty());
        for (const QString &path : related) {
            EXPECT_TRUE(path.startsWith(root + QLatin1Char('/'))) << path.toStdString();
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        }
        const VaultCheckReport report = check();
        EXPECT_TRUE(report.clean()) << "missing: " << report.missingFiles.join(u' ').toStdString()
                                    << " orphans: " << report.orphanFiles.join(u' ').toStdString()
                                    << " outside: " << report.outsideVault.join(u' ').toStdString();
    }

    QString root;
    std::shared_ptr<MemoryKeyValueStore> prefs;
    std::shared_ptr<MemoryCredentialStore> credentials;
    KeychainService keychain;
    AppDatabase db;
    FileItemService items;
    NotificationService notifications;
};

std::shared_ptr<MemoryCredentialStore> keyringWithFixtureKey()
{
    auto store = std::make_shared<MemoryCredentialStore>();
    store->setValue(KeychainService::kKeyEntry, VaultV4Fixture::key());
    return store;
}

TEST(VaultRelocationTest, ARestoreIntoANewFolderWithTheOldOneGoneFindsEveryDocumentFileAndFinding)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old vault"));
    ASSERT_TRUE(VaultV4Fixture::copyTo(old));
    const QString backup = dir.filePath(QStringLiteral("vault.twbackup"));
    {
        Program program(old, keyringWithFixtureKey());
        program.audit(); // findings of this version, naming their files
        program.expectAllHere(6);
        BackupService service(program.db, program.keychain, program.vault());
        service.setLimits({1, 8u << 20});
        TestDatabase::await(service.backup(backup, "a long enough passphrase"));
    }
    // A new computer: the old folder is gone, the keyring is empty.
    ASSERT_TRUE(QDir(old).removeRecursively());
    const QString fresh = dir.filePath(QStringLiteral("restored/elsewhere"));
    ASSERT_TRUE(QDir().mkpath(fresh));
    auto store = std::make_shared<MemoryCredentialStore>();
    {
        Program restoring(fresh, store);
        BackupService service(restoring.db, restoring.keychain, restoring.vault());
        TestDatabase::await(service.restore(backup, "a long enough passphrase", fresh));
    }
    Program program(fresh, store);
    program.expectAllHere(6);
    // The audit's related files are found at the new place too.
    program.audit();
    program.expectAllHere(6);
}

TEST(VaultRelocationTest, AVaultMovedOrRenamedAsAWholeOpensWithNoRepair)
{
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("Tallywick"));
    ASSERT_TRUE(VaultV4Fixture::copyTo(before));
    auto store = keyringWithFixtureKey();
    {
        Program program(before, store);
        program.audit();
        program.expectAllHere(6);
    }
    const QString after = dir.filePath(QStringLiteral("new disk/Tallywick renamed"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(after).absolutePath()));
    ASSERT_TRUE(QDir().rename(before, after));
    Program program(after, store);
    program.expectAllHere(6);
    // Documents filed at the new place are stored there as well.
    const QList<FileItem> all = TestDatabase::await(program.items.searchItems(QStringLiteral("bill-april")));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().path(), after + QStringLiteral("/_BillingDocs/2024-04-02/bill-april.pdf"));
}

} // namespace
