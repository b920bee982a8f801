// The upgrade to relative document paths, on a vault made by the previous version (kept in
// tests/data/vault_v4): in place, moved before the upgrade, a second time, and killed in the middle
// by SIGKILL (the file is then either upgraded or untouched, and the next opening finishes it).
#include "database/cipher_settings.h"
#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "database/daos/flags_dao.h"
#include "database/sqlite_engine.h"
#include "database/tables.h"
#include "harness/memory_credential_store.h"
#include "platform/sqlite_engine_paths.h"
#include "services/security/keychain_service.h"
#include "support/test_database.h"
#include "support/vault_v4_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

const QString kFixtureCode = VaultV4Fixture::kRecoveryCode;
const QString kFixtureRoot = VaultV4Fixture::kMadeAt;

QString fixtureKey()
{
    return VaultV4Fixture::key();
}

void copyFixture(const QString &root)
{
    ASSERT_TRUE(VaultV4Fixture::copyTo(root)) << root.toStdString();
}

/// A connection that runs no upgrade: the file as it is on disk.
struct RawDatabase {
    explicit RawDatabase(const QString &path) : conn(SqliteEngine::load(SqliteEnginePaths::sqlcipherCandidates()), path)
    {
        CipherSettings::applyKey(conn, fixtureKey());
        CipherSettings::applyFormat(conn);
    }
    qint64 number(const QString &sql) { return std::get<qint64>(conn.scalar(sql)); }
    QStringList texts(const QString &sql)
    {
        QStringList out;
        SqlQuery q = conn.query(sql);
        while (q.next())
            out << q.text(0);
        return out;
    }
    SqlConnection conn;
};

const QString kAllPaths
    = QStringLiteral("SELECT source_path FROM bills_local UNION ALL SELECT source_path FROM eobs_local ORDER BY 1");

/// The database of a vault at `root`, opened as the program opens it, with the fixture's key.
struct ProgramDatabase {
    explicit ProgramDatabase(const QString &root)
        : store(std::make_shared<MemoryCredentialStore>()),
          keychain(store),
          db(AppDatabaseOptions {{}, [root] { return root; }, &keychain})
    {
        store->setValue(KeychainService::kKeyEntry, fixtureKey());
    }
    std::shared_ptr<MemoryCredentialStore> store;
    KeychainService keychain;
    AppDatabase db;
};

/// What a reader of the upgraded vault sees: every document's file is in the vault at `root`, and
/// every finding's files too.
void expectEverythingAt(AppDatabase &db, const QString &root)
{
    const auto bills = TestDatabase::await(BillsDao(db).getAllBills());
    const auto eobs = TestDatabase::await(EobsDao(db).getAllEobs());
    const auto flags = TestDatabase::await(FlagsDao(db).getAllFlags());
    EXPECT_EQ(bills.size(), 4u);
    EXPECT_EQ(eobs.size(), 2u);
    EXPECT_EQ(flags.size(), 6u);
    int files = 0;
    for (const auto &bill : bills) {
        if (bill.sourcePath.startsWith(QLatin1String("batch://")))
            continue;
        ++files;
        EXPECT_TRUE(bill.sourcePath.startsWith(root + QLatin1Char('/'))) << bill.sourcePath.toStdString();
        EXPECT_TRUE(QFileInfo::exists(bill.sourcePath)) << bill.sourcePath.toStdString();
    }
    for (const auto &eob : eobs) {
        ++files;
        EXPECT_TRUE(eob.sourcePath.startsWith(root + QLatin1Char('/'))) << eob.sourcePath.toStdString();
        EXPECT_TRUE(QFileInfo::exists(eob.sourcePath)) << eob.sourcePath.toStdString();
    }
    EXPECT_EQ(files, 5);
    int related = 0;
    for (const auto &flag : flags) {
        const auto details = nlohmann::json::parse(flag.detailsJson.value_or(QStringLiteral("{}")).toStdString());
        for (const char *key : {"relatedFilePaths", "eobFiles"}) {
            if (!details.contains(key))
                continue;
            for (const auto &path : details[key]) {
                const QString p = QString::fromStdString(path.get<std::string>());
                ++related;
                EXPECT_TRUE(p.startsWith(root + QLatin1Char('/'))) << p.toStdString();
                EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
            }
        }
    }
    EXPECT_GE(related, 6);
}

TEST(SchemaUpgradeTest, AVaultOfThePreviousVersionIsUpgradedInPlaceOnce)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("vault"));
    copyFixture(root);
    const QString file = QDir(root).filePath(QStringLiteral("tallywick.db"));
    {
        // As if the previous version had made it here: its paths name this folder, and one
        // document names a file outside any vault.
        RawDatabase raw(file);
        ASSERT_EQ(raw.number(QStringLiteral("PRAGMA user_version")), 4);
        raw.conn.execute(
            QStringLiteral("UPDATE bills_local SET source_path = replace(source_path, ?, ?)"), {kFixtureRoot, root});
        raw.conn.execute(
            QStringLiteral("UPDATE eobs_local SET source_path = replace(source_path, ?, ?)"), {kFixtureRoot, root});
        raw.conn.execute(
            QStringLiteral("UPDATE flags_local SET details_json = replace(details_json, ?, ?)"), {kFixtureRoot, root});
        raw.conn.execute(QStringLiteral("INSERT INTO visits_local (date_full) VALUES ('2024-05-01')"));
        raw.conn.insert(QStringLiteral("INSERT INTO eobs_local (visit_date_full, source_path) VALUES (?, ?)"),
            {QStringLiteral("2024-05-01"), QStringLiteral("/elsewhere/scan.pdf")});
    }
    {
        ProgramDatabase program(root);
        TestDatabase::await(program.db.ensureOpen());
        const auto eobs = TestDatabase::await(EobsDao(program.db).getAllEobs());
        ASSERT_EQ(eobs.size(), 3u);
        EXPECT_EQ(eobs.back().sourcePath, QStringLiteral("/elsewhere/scan.pdf")) << "outside the vault: unchanged";
        TestDatabase::await(EobsDao(program.db).deleteEob(eobs.back().id));
        expectEverythingAt(program.db, root);
    }
    EXPECT_FALSE(QFileInfo::exists(Tables::previousFileOf(file))) << "the previous file goes once the upgrade holds";
    RawDatabase raw(file);
    EXPECT_EQ(raw.number(QStringLiteral("PRAGMA user_version")), 5);
    const QStringList stored = raw.texts(kAllPaths);
    ASSERT_EQ(stored.size(), 6) << stored.join(u' ').toStdString();
    EXPECT_EQ(stored.mid(0, 5),
        QStringList({QStringLiteral("_BillingDocs/2024-03-12/bill-march.pdf"),
            QStringLiteral("_BillingDocs/2024-03-12/eob-march.pdf"),
            QStringLiteral("_BillingDocs/2024-03-13/bill-march-again.pdf"),
            QStringLiteral("_BillingDocs/2024-04-02/bill-april.pdf"),
            QStringLiteral("_BillingDocs/2024-04-02/eob-april.pdf")}));
    EXPECT_TRUE(stored.last().startsWith(QLatin1String("batch://"))) << "the batch document's virtual path stays";
    EXPECT_EQ(raw.number(QStringLiteral("SELECT COUNT(*) FROM flags_local WHERE details_json LIKE '%/tmp/%'")), 0);

    // A second opening finds nothing to do: not a byte of the rows changes and no copy is made.
    const QStringList before
        = raw.texts(QStringLiteral("SELECT quote(source_path) || quote(details_json) FROM "
                                   "bills_local LEFT JOIN flags_local ON bill_id = bills_local.id"));
    {
        ProgramDatabase again(root);
        TestDatabase::await(again.db.ensureOpen());
    }
    EXPECT_EQ(raw.texts(QStringLiteral("SELECT quote(source_path) || quote(details_json) FROM "
                                       "bills_local LEFT JOIN flags_local ON bill_id = bills_local.id")),
        before);
    EXPECT_FALSE(QFileInfo::exists(Tables::previousFileOf(file)));
}

TEST(SchemaUpgradeTest, AVaultOfThePreviousVersionMovedBeforeTheUpgradeFindsItsFiles)
{
    // The fixture as it is: its paths name the folder it was made in, which is not this one (a
    // backup of the previous version restored elsewhere, or a vault moved before updating).
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("moved vault"));
    copyFixture(root);
    ProgramDatabase program(root);
    expectEverythingAt(program.db, root);
}

TEST(SchemaUpgradeTest, AnUpgradeThatFailsLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("vault"));
    copyFixture(root);
    const QString file = QDir(root).filePath(QStringLiteral("tallywick.db"));
    QStringList before;
    {
        // A second bill row with the path the upgrade gives the first makes the upgrade's update
        // break the table's unique key half way through.
        RawDatabase raw(file);
        raw.conn.insert(QStringLiteral("INSERT INTO bills_local (visit_date_full, source_path) VALUES (?, ?)"),
            {QStringLiteral("2024-03-12"), QStringLiteral("_BillingDocs/2024-03-12/bill-march.pdf")});
        before = raw.texts(kAllPaths);
    }
    {
        ProgramDatabase program(root);
        EXPECT_ANY_THROW(TestDatabase::await(program.db.ensureOpen()));
    }
    RawDatabase raw(file);
    EXPECT_EQ(raw.number(QStringLiteral("PRAGMA user_version")), 4);
    EXPECT_EQ(raw.texts(kAllPaths), before);
    // The copy of the file as it was stays beside it until an upgrade succeeds.
    EXPECT_TRUE(QFileInfo::exists(Tables::previousFileOf(file)));
}

// ---- killed in the middle -----------------------------------------------------------------------

struct ShellRun {
    int code = -1;
    QString out, err;
};

/// Runs a shell script under a keyring of its own (empty at the start), with the tool as $CLI.
ShellRun onFreshKeyring(const QString &script, const QStringList &args)
{
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("TALLYWICK_PRIVATE_KEYRING"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("CLI"), QStringLiteral(TALLYWICK_CLI_PATH));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TALLYWICK_SCRIPTS_DIR "/with-keyring"),
        QStringList {QStringLiteral("bash"), QStringLiteral("-c"), script, QStringLiteral("bash")} + args);
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError())};
}

/// Makes the fixture at `root` large enough for its upgrade to take a while: many bills, each
/// with a finding that names its file.
void enlarge(const QString &root, int rows)
{
    RawDatabase raw(QDir(root).filePath(QStringLiteral("tallywick.db")));
    SqlTransaction tx(raw.conn);
    for (int i = 0; i < rows; ++i) {
        const QString path = root + QStringLiteral("/_BillingDocs/2024-06-01/scan%1.pdf").arg(i);
        const qint64 id = raw.conn.insert(
            QStringLiteral("INSERT INTO bills_local (visit_date_full, source_path, raw_text) VALUES (?, ?, ?)"),
            {QStringLiteral("2024-06-01"), path, QString(20, QLatin1Char('x'))});
        raw.conn.insert(QStringLiteral("INSERT INTO flags_local (bill_id, flag_type, details_json) VALUES (?, ?, ?)"),
            {id, QStringLiteral("DUPLICATE"),
                QStringLiteral("{\"reason\":\"r\",\"relatedFilePaths\":[\"%1\",\"%1\"]}").arg(path)});
    }
    tx.commit();
}

TEST(SchemaUpgradeTest, AnUpgradeKilledInTheMiddleLeavesTheFileUntouchedAndTheNextOpeningFinishesIt)
{
    constexpr int kRows = 20000;
    constexpr int kKills = 10;
    QTemporaryDir dir;
    const QString keyVault = dir.filePath(QStringLiteral("key"));
    copyFixture(keyVault);
    QStringList vaults;
    for (int i = 0; i <= kKills; ++i) {
        const QString root = dir.filePath(QStringLiteral("v%1").arg(i));
        copyFixture(root);
        enlarge(root, kRows);
        vaults << root;
    }
    QStringList before;
    {
        RawDatabase raw(QDir(vaults.first()).filePath(QStringLiteral("tallywick.db")));
        before = QStringList {QString::number(raw.number(QStringLiteral("SELECT COUNT(*) FROM bills_local"))),
            QString::number(raw.number(QStringLiteral("SELECT COUNT(*) FROM flags_local")))};
    }

    // The first vault is upgraded to its end to time it; the others are killed at points spread
    // over that time (the tool's start and the keyring included).
    const ShellRun run = onFreshKeyring(QStringLiteral(R"SH(
set -u
key=$1; code=$2; shift 2
printf '%s\n' "$code" | "$CLI" --vault "$key" key recover >/dev/null || exit 3
t0=$(date +%s%N)
"$CLI" --vault "$1" status >/dev/null || exit 4
full=$(( ($(date +%s%N) - t0) / 1000000 ))
echo "full $full"
shift
n=$#; i=0
for v in "$@"; do
  i=$((i + 1))
  ms=$(( full * (2 * i + 3) / (2 * n + 4) ))
  "$CLI" --vault "$v" status >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "killed $v at $ms"
done
)SH"),
        QStringList {keyVault, kFixtureCode} + vaults);
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();

    int untouched = 0;
    int upgraded = 0;
    int killedWithinTheUpgrade = 0;
    for (const QString &root : vaults.mid(1)) {
        const QString file = QDir(root).filePath(QStringLiteral("tallywick.db"));
        const bool copyLeft = QFileInfo::exists(Tables::previousFileOf(file));
        {
            RawDatabase raw(file);
            EXPECT_EQ(raw.texts(QStringLiteral("PRAGMA integrity_check")), QStringList {QStringLiteral("ok")});
            EXPECT_EQ((QStringList {QString::number(raw.number(QStringLiteral("SELECT COUNT(*) FROM bills_local"))),
                          QString::number(raw.number(QStringLiteral("SELECT COUNT(*) FROM flags_local")))}),
                before);
            const qint64 version = raw.number(QStringLiteral("PRAGMA user_version"));
            const qint64 absolute
                = raw.number(QStringLiteral("SELECT COUNT(*) FROM bills_local WHERE substr(source_path, 1, 1) = '/'"));
            const qint64 absoluteInFindings
                = raw.number(QStringLiteral("SELECT COUNT(*) FROM flags_local WHERE details_json LIKE '%\"/%'"));
            // Either the whole upgrade or none of it.
            if (version == 4) {
                ++untouched;
                EXPECT_EQ(absolute, kRows + 3) << "the batch document has no file: " << root.toStdString();
                EXPECT_EQ(absoluteInFindings, kRows + 4) << root.toStdString();
                killedWithinTheUpgrade += copyLeft ? 1 : 0;
            } else {
                ++upgraded;
                EXPECT_EQ(version, 5);
                EXPECT_EQ(absolute, 0) << root.toStdString();
                EXPECT_EQ(absoluteInFindings, 0) << root.toStdString();
            }
        }
        // The next opening finishes what the killed one began.
        {
            ProgramDatabase program(root);
            TestDatabase::await(program.db.ensureOpen());
            const auto bills = TestDatabase::await(BillsDao(program.db).getBillById(5));
            ASSERT_TRUE(bills.has_value());
            EXPECT_EQ(bills->sourcePath, root + QStringLiteral("/_BillingDocs/2024-06-01/scan0.pdf"));
        }
        RawDatabase raw(file);
        EXPECT_EQ(raw.number(QStringLiteral("PRAGMA user_version")), 5);
        EXPECT_EQ(
            raw.number(QStringLiteral("SELECT COUNT(*) FROM bills_local WHERE substr(source_path, 1, 1) = '/'")), 0);
        EXPECT_FALSE(QFileInfo::exists(Tables::previousFileOf(file)));
    }
    std::cout << run.out.toStdString() << "untouched " << untouched << ", upgraded " << upgraded
              << ", killed while upgrading " << killedWithinTheUpgrade << " of " << kKills << "\n";
    EXPECT_GE(killedWithinTheUpgrade, 1) << "no kill landed within the upgrade; the test showed nothing";
}

} // namespace
