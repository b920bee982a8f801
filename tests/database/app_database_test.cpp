/*
 * Exercises AppDatabase through TestDatabase, whose credential store counts its reads and writes
 * and can be told to fail or to hold a chosen value. The tests open a fresh file and check its six
 * tables, schema version 5, encryption, log lines and stored key; they reopen it, read it with the
 * sqlcipher client, retry and fail key lookups, and refuse a plain SQLite engine. They also build
 * older-version files with makeLegacyDatabase and check how they upgrade, and check constraints,
 * defaults, transactions and file modes. The small helpers read the schema back through SQL, so
 * expectations compare plain lists. The last test runs the tool twice against the real keyring.
 */
#include "base/debug_log.h"
#include "database/daos/bills_dao.h"
#include "database/sql_exception.h"
#include "database/sqlite_engine.h"
#include "platform/sqlite_engine_paths.h"
#include "support/keyring_vault.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// The text a store failure reaches the caller with.
QString lockedText(const QString &storeError)
{
    // Both the per-attempt warnings and the final error message embed this text, so each
    // expectation is built from this one helper.
    return QStringLiteral("The keyring is locked or refused access (") + storeError
        + QStringLiteral("). Unlock it and try again; the database key is never replaced.");
}

// Returns at most n leading bytes, or an empty array when the file cannot be opened; tests compare
// 16 bytes against the plaintext SQLite header.
QByteArray fileHead(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

QStringList tableNames(AppDatabase &db)
{
    return TestDatabase::await(db.run([](SqlConnection &c) {
        QStringList names;
        // Ordering by rowid lists tables in creation order, and the NOT LIKE filter drops internal
        // tables such as sqlite_sequence, which AUTOINCREMENT tables add.
        auto q = c.query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
        while (q.next())
            names << q.text(0);
        return names;
    }));
}

QStringList columnNames(AppDatabase &db, const QString &table)
{
    return TestDatabase::await(db.run([table](SqlConnection &c) {
        QStringList names;
        // table_info yields one row per column in declaration order, so the last name is the most
        // recently added column.
        auto q = c.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        const int name = q.column("name");
        while (q.next())
            names << q.text(name);
        return names;
    }));
}

qint64 userVersion(AppDatabase &db)
{
    return TestDatabase::await(
        db.run([](SqlConnection &c) { return std::get<qint64>(c.scalar(QStringLiteral("PRAGMA user_version"))); }));
}

// Sets only the visit date and source path, the two values the integrity test shows an insert
// cannot do without.
BillsLocalCompanion bill(const QString &date, const QString &path)
{
    BillsLocalCompanion b;
    b.visitDateFull = date;
    b.sourcePath = path;
    return b;
}

TEST(AppDatabaseTest, NewFileGetsSixTablesVersionFiveAndIsEncrypted)
{
    DebugLog::Capture log;
    TestDatabase t;
    TestDatabase::await(t.db().ensureOpen());
    // Tables come back in creation order, and bills_local ends with amount_due_cents, the same
    // layout an upgraded file has in the version tests.
    EXPECT_EQ(tableNames(t.db()),
        (QStringList {QStringLiteral("visits_local"), QStringLiteral("bills_local"), QStringLiteral("eobs_local"),
            QStringLiteral("flags_local"), QStringLiteral("prefs_local"), QStringLiteral("audit_runs_local")}));
    EXPECT_EQ(userVersion(t.db()), 5);
    EXPECT_EQ(columnNames(t.db(), QStringLiteral("bills_local")).last(), QStringLiteral("amount_due_cents"));
    EXPECT_TRUE(t.db().isEncrypted());
    // An encrypted file must not begin with the 16-byte plaintext header "SQLite format 3" plus
    // NUL.
    EXPECT_NE(fileHead(t.path(), 16), QByteArray("SQLite format 3\0", 16));

    // This is the complete log of a first open, in order; no other line may appear.
    const QStringList expected = {
        QStringLiteral("✅ SQLCipher DLL loaded from: libsqlcipher.so.0"),
        QStringLiteral("📂 Using vault database at: ") + t.path(),
        QStringLiteral("📄 Database file exists: false"),
        QStringLiteral("🔐 SQLCipher encryption key set (AES-256)"),
        QStringLiteral("✅ Database encryption verified - can read encrypted database"),
        QStringLiteral("🔐 SQLCipher security settings applied (AES-256, 64K iterations)"),
    };
    EXPECT_EQ(log.lines(), expected);

    // A 64-digit key and the marker were stored together; the key appears in no log line.
    const QString key = t.credentials().values().value(QStringLiteral("db_encryption_key"));
    // The key is exactly 64 lowercase hex digits and is stored together with the marker entry;
    // these are the two writes the failing-keyring test counts.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(t.credentials().values().value(QStringLiteral("db_key_generated")), QStringLiteral("true"));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(key));
}

TEST(AppDatabaseTest, ReopeningKeepsRowsAndReusesTheKey)
{
    TestDatabase t;
    BillsDao(t.db());
    const qint64 id = TestDatabase::await(
        BillsDao(t.db()).insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf"))));
    const QString key = t.credentials().values().value(QStringLiteral("db_encryption_key"));
    // The write count so far, so the test can show that the reopen adds none.
    const int writes = t.credentials().writes();

    DebugLog::Capture log;
    // The same file is opened again with the same credential store, so the lookup must find the
    // stored key.
    t.reopen();
    const auto row = TestDatabase::await(BillsDao(t.db()).getBillById(id));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->sourcePath, QStringLiteral("/v/a.pdf"));
    EXPECT_EQ(t.credentials().writes(), writes) << "no new key is written on later runs";
    EXPECT_EQ(t.credentials().values().value(QStringLiteral("db_encryption_key")), key);
    EXPECT_TRUE(log.contains(QStringLiteral("📄 Database file exists: true")));
    EXPECT_TRUE(log.contains(QStringLiteral("✅ Database encryption verified - can read encrypted database")));
}

TEST(AppDatabaseTest, SqlcipherCommandLineReadsTheFileWithTheStoredKeyAndSettings)
{
    const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (sqlcipher.isEmpty())
        GTEST_SKIP() << "sqlcipher command-line client not installed";
    TestDatabase t;
    TestDatabase::await(
        BillsDao(t.db()).insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/first.pdf"))));
    TestDatabase::await(
        BillsDao(t.db()).insertBill(bill(QStringLiteral("2024-03-08"), QStringLiteral("/v/second.pdf"))));
    const QString key = t.credentials().values().value(QStringLiteral("db_encryption_key"));
    t.reopen(); // closes the first connection (and checkpoints its log)

    QProcess p;
    p.start(sqlcipher, {t.path()});
    ASSERT_TRUE(p.waitForStarted());
    // The client is given the same raw hex key, page size, KDF iterations and HMAC and KDF
    // algorithms the program applies; without them it cannot read the pages. Rows come back in id
    // order, first before second.
    const QString script
        = QStringLiteral("PRAGMA key = \"x'%1'\";\nPRAGMA cipher_page_size = 4096;\nPRAGMA kdf_iter = 64000;\n"
                         "PRAGMA cipher_hmac_algorithm = HMAC_SHA1;\nPRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;\n"
                         "SELECT source_path FROM bills_local ORDER BY id;\n")
              .arg(key);
    p.write(script.toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("/v/first.pdf\n/v/second.pdf")))
        << out.toStdString() << p.readAllStandardError().toStdString();
}

TEST(AppDatabaseTest, KeyRetrievalRetriesTwiceThenOpens)
{
    DebugLog::Capture log;
    TestDatabase t;
    // The first two reads fail and the third succeeds: three reads, two warnings, and retry lines
    // numbered 2/3 and 3/3.
    t.credentials().failReads(2, QStringLiteral("The keyring is locked"));
    TestDatabase::await(t.db().ensureOpen());
    EXPECT_EQ(t.credentials().reads(), 3);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("⚠️ Keychain access attempt")),
        (QStringList {QStringLiteral("⚠️ Keychain access attempt 1 failed: ")
                + lockedText(QStringLiteral("The keyring is locked")),
            QStringLiteral("⚠️ Keychain access attempt 2 failed: ")
                + lockedText(QStringLiteral("The keyring is locked"))}));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("🔄")),
        (QStringList {QStringLiteral("🔄 Retrying keychain access (attempt 2/3)..."),
            QStringLiteral("🔄 Retrying keychain access (attempt 3/3)...")}));
}

TEST(AppDatabaseTest, KeyRetrievalFailingThreeTimesFailsTheStatementAndTheNextOneLooksAgain)
{
    DebugLog::Capture log;
    AppDatabaseOptions options;
    // A failing lookup waits retryWait between its three attempts, so twice per lookup.
    options.retryWait = 500ms;
    TestDatabase t(options);
    // -1 makes every read fail until failReads(0) resets it below.
    t.credentials().failReads(-1, QStringLiteral("No keyring daemon"));
    const QString expected
        = QStringLiteral("Unable to access secure storage. Please unlock your keychain or re-authorize the app.\n\n"
                         "Error: ")
        + lockedText(QStringLiteral("No keyring daemon"));
    QElapsedTimer timer;
    timer.start();
    // Two statements in a row, each making its own three attempts and failing.
    for (int i = 0; i < 2; ++i) {
        try {
            TestDatabase::await(BillsDao(t.db()).getAllBills());
            FAIL() << "expected the opening to fail";
        } catch (const AppException &e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
    EXPECT_GE(timer.elapsed(), 2000) << "two waits of 500 ms per lookup";
    EXPECT_EQ(t.credentials().reads(), 6) << "a locked keyring is looked at again by the next statement";
    EXPECT_EQ(t.credentials().writes(), 0) << "no key is made while the keyring cannot be read";
    EXPECT_FALSE(QFileInfo::exists(t.path())) << "no database is created without its key";
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Keychain access error after 3 attempts: ")
        + lockedText(QStringLiteral("No keyring daemon"))));
    // One stack trace is logged for each of the two failed statements.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Stack trace: ")).size(), 2);

    // Unlocked: the next statement opens the database.
    t.credentials().failReads(0);
    EXPECT_NO_THROW(TestDatabase::await(BillsDao(t.db()).getAllBills()));
    // Two writes: the new key and its db_key_generated marker, stored once the file can finally be
    // created.
    EXPECT_EQ(t.credentials().writes(), 2);
}

TEST(AppDatabaseTest, MissingKeyOfAnExistingDatabaseIsAnErrorAndNoKeyIsMade)
{
    TestDatabase t;
    TestDatabase::await(BillsDao(t.db()).insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf"))));
    t.reopen(); // closes the connection, so the file holds every row
    // Another user account, a new keyring: the entry is gone, the file is still there.
    TestDatabase fresh;
    // The fresh test's file is replaced by a copy of the first one, so this store has no key for a
    // file that already exists.
    QFile::remove(fresh.path());
    ASSERT_TRUE(QFile::copy(t.path(), fresh.path()));
    AppDatabaseOptions options;
    // retryWait of 1 ms keeps any retries from slowing the test.
    options.retryWait = 1ms;
    fresh.reopen(options);
    try {
        TestDatabase::await(BillsDao(fresh.db()).getAllBills());
        FAIL() << "a missing key of an existing database is an error";
    } catch (const AppException &e) {
        // The error names the database file whose key is missing.
        EXPECT_TRUE(e.message().contains(fresh.path())) << e.message().toStdString();
    }
    // No key may be written for a file that already exists.
    EXPECT_EQ(fresh.credentials().writes(), 0);

    // The key restored into the keyring opens the same file again, in the same run.
    fresh.credentials().setValue(
        QStringLiteral("db_encryption_key"), t.credentials().values().value(QStringLiteral("db_encryption_key")));
    // The lookup runs again for this statement, so the restored key opens the copied file and its
    // one bill.
    EXPECT_EQ(TestDatabase::await(BillsDao(fresh.db()).getAllBills()).size(), 1u);
}

TEST(AppDatabaseTest, ConcurrentFirstStatementsOpenOnceAndRunInOrder)
{
    TestDatabase t;
    std::vector<QFuture<qint64>> futures;
    // All 20 statements are queued before any of them has opened the database.
    for (int i = 0; i < 20; ++i) {
        futures.push_back(t.db().run([i](SqlConnection &c) {
            return Tables::insertBill(c, bill(QStringLiteral("2024-01-01"), QStringLiteral("/v/%1.pdf").arg(i)));
        }));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(TestDatabase::await(futures[size_t(i)]), i + 1);
    // A single read shows that the concurrent first statements shared one open.
    EXPECT_EQ(t.credentials().reads(), 1);
}

// Where the engine library comes from decides who gets the key.
TEST(AppDatabaseTest, EngineIsNeverLoadedFromTheCurrentDirectoryNorWithoutEncryption)
{
    // The plain library is looked for only at this multiarch path; the test is skipped where it is
    // absent.
    const QString plainSqlite = QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0");
    if (!QFileInfo::exists(plainSqlite))
        GTEST_SKIP() << "no plain SQLite library at " << plainSqlite.toStdString();

    // A plain SQLite planted where a user might start the program from.
    QTemporaryDir cwd;
    QDir(cwd.path()).mkpath(QStringLiteral("sqlcipher"));
    // The copy is placed at sqlcipher/libsqlcipher.so under the directory that becomes current
    // below.
    ASSERT_TRUE(QFile::copy(plainSqlite, cwd.filePath(QStringLiteral("sqlcipher/libsqlcipher.so"))));
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    // Each candidate must be an absolute path in the executable's own directory, or a bare library
    // name left to the dynamic loader's search. A relative path such as sqlcipher/libsqlcipher.so
    // would resolve against the current directory and fail both checks.
    for (const QString &candidate : SqliteEnginePaths::sqlcipherCandidates()) {
        const bool besideExecutable = QFileInfo(candidate).isAbsolute()
            && candidate.startsWith(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        const bool systemName = !candidate.contains(QLatin1Char('/'));
        EXPECT_TRUE(besideExecutable || systemName) << candidate.toStdString();
    }
    {
        DebugLog::Capture log;
        TestDatabase t;
        TestDatabase::await(
            BillsDao(t.db()).insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf"))));
        EXPECT_TRUE(t.db().isEncrypted());
        EXPECT_NE(fileHead(t.path(), 16), QByteArray("SQLite format 3\0", 16));
        // The log never names the planted directory, so the library was not taken from it.
        EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(cwd.path()));
    }
    // The current directory is restored before the explicit-candidate case, which uses absolute
    // paths.
    QDir::setCurrent(before);

    // The same plain library offered as the engine: refused before it sees a key, and nothing is
    // created unencrypted.
    DebugLog::Capture log;
    AppDatabaseOptions options;
    // The first candidate does not exist and the second is the plain library; lines[0] below shows
    // the missing one adds no line before the refusal.
    options.engineCandidates = {cwd.filePath(QStringLiteral("missing/libsqlcipher.so")),
        cwd.filePath(QStringLiteral("sqlcipher/libsqlcipher.so"))};
    TestDatabase t(options);
    try {
        TestDatabase::await(BillsDao(t.db()).getAllBills());
        FAIL() << "a plain SQLite engine must be refused";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("SQLCipher is not available"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(t.path()));
    // The key is never read, so the plain library never receives it.
    EXPECT_EQ(t.credentials().reads(), 0) << "the key is not even looked up";
    const QStringList lines = log.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0],
        QStringLiteral("⚠️ Could not load SQLCipher from ")
            + cwd.filePath(QStringLiteral("sqlcipher/libsqlcipher.so"))
            + QStringLiteral(": the library is not SQLCipher (no answer to PRAGMA cipher_version)"));
    EXPECT_EQ(lines[1], QStringLiteral("❌ SQLCipher not found; the database is not opened without encryption."));
}

TEST(AppDatabaseTest, DatabaseFilesArePrivateWhateverTheUmask)
{
    // Under umask 022 a newly created file would normally get 0644; the database files must still
    // end up 0600.
    const mode_t old = ::umask(022);
    TestDatabase t;
    TestDatabase::await(BillsDao(t.db()).insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf"))));
    ::umask(old);
    // The main file and its -wal and -shm companions must all exist and be readable and writable
    // by the owner only.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        SCOPED_TRACE(suffix.toStdString());
        ASSERT_TRUE(QFileInfo::exists(t.path() + suffix));
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(t.path() + suffix).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// Builds an encrypted database of an older schema version, keyed the way the program keys it.
void makeLegacyDatabase(const QString &path, const QString &key, int version)
{
    // The engine is loaded by library name without AppDatabase, so no upgrade runs while the file
    // is built.
    auto engine = SqliteEngine::load({QStringLiteral("libsqlcipher.so.0")});
    SqlConnection c(engine, path);
    // The file is keyed with the raw hex key, page size and iteration count that the sqlcipher
    // test also uses, so AppDatabase can open it with the stored key.
    c.exec(QStringLiteral("PRAGMA key = \"x'%1'\"").arg(key));
    c.exec(QStringLiteral("PRAGMA cipher_page_size = 4096"));
    c.exec(QStringLiteral("PRAGMA kdf_iter = 64000"));
    // These version 1 tables are created whatever the version.
    c.exec(QStringLiteral("CREATE TABLE visits_local (date_full TEXT NOT NULL, visit_label TEXT NULL, "
                          "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
                          "updated_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
                          "PRIMARY KEY (date_full))"));
    c.exec(QStringLiteral(
        "CREATE TABLE bills_local (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, visit_date_full TEXT NOT NULL, "
        "provider TEXT NULL, amount_cents INTEGER NULL, code_type TEXT NULL, codes TEXT NULL, description TEXT NULL, "
        "source_path TEXT NOT NULL, raw_text TEXT NULL, parsed_fields_json TEXT NULL, "
        "imported_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
        "views INTEGER NOT NULL DEFAULT 0, UNIQUE (visit_date_full, source_path))"));
    c.exec(QStringLiteral(
        "CREATE TABLE eobs_local (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, visit_date_full TEXT NOT NULL, "
        "raw_text TEXT NULL, structured_lines_json TEXT NULL, source_path TEXT NOT NULL, "
        "imported_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"));
    c.exec(QStringLiteral(
        "CREATE TABLE flags_local (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, bill_id INTEGER NOT NULL, "
        "flag_type TEXT NOT NULL, score REAL NULL, details_json TEXT NULL, "
        "created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"));
    c.exec(QStringLiteral("CREATE TABLE prefs_local (key TEXT NOT NULL, value TEXT NULL, PRIMARY KEY (key))"));
    // Version 2 adds the audit table.
    if (version >= 2)
        c.exec(QStringLiteral(
            "CREATE TABLE audit_runs_local (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, started_at INTEGER NOT "
            "NULL, "
            "completed_at INTEGER NULL, total_flags_found INTEGER NOT NULL DEFAULT 0, stage_summary TEXT NULL, "
            "log_text TEXT NULL, duration_seconds REAL NULL)"));
    // This bill is inserted before any version 3 columns exist, so in a version 3 file its batch
    // fields stay null.
    c.exec(QStringLiteral("INSERT INTO bills_local (visit_date_full, provider, amount_cents, source_path, views) "
                          "VALUES ('2023-11-02', 'Acme Clinic', 12345, '/v/old.pdf', 4)"));
    // Expected upgrade results: due's 4500 is a number and is copied into amount_due_cents. Odd's
    // "45" is a string, and bad's fields are not JSON, so both stay null; bad keeps its batch
    // values.
    if (version >= 3) {
        c.exec(QStringLiteral("ALTER TABLE bills_local ADD COLUMN batch_id TEXT NULL"));
        c.exec(QStringLiteral("ALTER TABLE bills_local ADD COLUMN batch_file_ids_json TEXT NULL"));
        // Bills whose parsed fields hold an amount due, one with it of the wrong type, one with
        // fields that are not JSON, one in a batch.
        c.exec(QStringLiteral(
            "INSERT INTO bills_local (visit_date_full, provider, amount_cents, source_path, parsed_fields_json, "
            "batch_id, "
            "batch_file_ids_json) VALUES "
            "('2023-11-03', 'Due Clinic', 20000, '/v/due.pdf', '{\"amountCents\":20000,\"amountDueCents\":4500}', "
            "NULL, NULL), "
            "('2023-11-03', 'Odd Clinic', 100, '/v/odd.pdf', '{\"amountDueCents\":\"45\"}', NULL, NULL), "
            "('2023-11-03', 'Bad Clinic', 100, '/v/bad.pdf', 'not json', 'b1', '[\"1\"]')"));
    }
    // The version is set last, after the tables and rows it describes.
    c.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

TEST(AppDatabaseTest, OlderVersionsUpgradeAndKeepTheirRows)
{
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        TestDatabase t;
        const QString key(64, QLatin1Char('a'));
        // The key is stored before the database is first used, so AppDatabase opens the legacy
        // file with it instead of making a new one.
        t.credentials().setValue(QStringLiteral("db_encryption_key"), key);
        makeLegacyDatabase(t.path(), key, version);

        // The first statement opens the file and upgrades it to version 5.
        EXPECT_EQ(userVersion(t.db()), 5);
        EXPECT_TRUE(tableNames(t.db()).contains(QStringLiteral("audit_runs_local")));
        const QStringList cols = columnNames(t.db(), QStringLiteral("bills_local"));
        // The upgrade appends the two batch columns and then amount_due_cents after the original
        // columns.
        EXPECT_EQ(cols.mid(cols.size() - 3),
            (QStringList {QStringLiteral("batch_id"), QStringLiteral("batch_file_ids_json"),
                QStringLiteral("amount_due_cents")}));
        const auto bills = TestDatabase::await(BillsDao(t.db()).getAllBills());
        ASSERT_EQ(bills.size(), 1u);
        EXPECT_EQ(bills[0].provider, QStringLiteral("Acme Clinic"));
        EXPECT_EQ(bills[0].amountCents, 12345);
        EXPECT_EQ(bills[0].views, 4);
        EXPECT_FALSE(bills[0].batchId.has_value());
        EXPECT_FALSE(bills[0].batchFileIdsJson.has_value());
        // The single old row comes through unchanged, with every added field null.
        EXPECT_FALSE(bills[0].amountDueCents.has_value());
    }
}

TEST(AppDatabaseTest, VersionThreeGainsTheAmountDueFromItsParsedFields)
{
    TestDatabase t;
    const QString key(64, QLatin1Char('a'));
    t.credentials().setValue(QStringLiteral("db_encryption_key"), key);
    makeLegacyDatabase(t.path(), key, 3);

    EXPECT_EQ(userVersion(t.db()), 5);
    const QStringList cols = columnNames(t.db(), QStringLiteral("bills_local"));
    EXPECT_EQ(cols.last(), QStringLiteral("amount_due_cents"));
    // Version 3 already has batch_id, and the upgrade does not add it a second time.
    EXPECT_EQ(cols.count(QStringLiteral("batch_id")), 1);
    const auto bills = TestDatabase::await(BillsDao(t.db()).getAllBills());
    // Four bills in id order: the plain one, then due, odd and bad.
    ASSERT_EQ(bills.size(), 4u);
    EXPECT_EQ(bills[0].provider, QStringLiteral("Acme Clinic"));
    EXPECT_EQ(bills[0].views, 4);
    EXPECT_FALSE(bills[0].amountDueCents.has_value());
    EXPECT_EQ(bills[1].amountDueCents, 4500);
    EXPECT_EQ(bills[1].parsedFieldsJson, QStringLiteral("{\"amountCents\":20000,\"amountDueCents\":4500}"));
    EXPECT_FALSE(bills[2].amountDueCents.has_value());
    EXPECT_FALSE(bills[3].amountDueCents.has_value());
    EXPECT_EQ(bills[3].batchId, QStringLiteral("b1"));
    EXPECT_EQ(bills[3].batchFileIdsJson, QStringLiteral("[\"1\"]"));

    // The new column is written and read back like the others.
    BillsLocalData edited = bills[2];
    edited.amountDueCents = 777;
    TestDatabase::await(BillsDao(t.db()).updateBill(edited));
    EXPECT_EQ(TestDatabase::await(BillsDao(t.db()).getBillById(edited.id))->amountDueCents, 777);
}

TEST(AppDatabaseTest, IntegrityRulesRejectPartialRowsAndWriteNothing)
{
    TestDatabase t;
    struct Case {
        const char *name;
        BillsLocalCompanion row;
        const char *column;
    };
    // Each case leaves out or nulls a required value, and the error must name that column.
    BillsLocalCompanion noPath;
    noPath.visitDateFull = QStringLiteral("2024-01-01");
    BillsLocalCompanion noDate;
    noDate.sourcePath = QStringLiteral("/v/a.pdf");
    BillsLocalCompanion nullViews = bill(QStringLiteral("2024-01-01"), QStringLiteral("/v/a.pdf"));
    nullViews.views = std::nullopt;
    BillsLocalCompanion nullDate = bill(QStringLiteral("2024-01-01"), QStringLiteral("/v/a.pdf"));
    nullDate.visitDateFull = std::nullopt;
    const std::vector<Case> cases = {
        {"missing source_path", noPath, "source_path"},
        {"missing visit_date_full", noDate, "visit_date_full"},
        {"null views", nullViews, "views"},
        {"null visit_date_full", nullDate, "visit_date_full"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TestDatabase::await(BillsDao(t.db()).insertBill(c.row));
            ADD_FAILURE() << "expected a rejection";
        } catch (const SqlException &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.column))) << e.message().toStdString();
        }
    }
    // No rejected insert left a row behind.
    EXPECT_TRUE(TestDatabase::await(BillsDao(t.db()).getAllBills()).empty());

    // A flag with a type but no bill is refused as well.
    FlagsLocalCompanion flag;
    flag.flagType = QStringLiteral("DUPLICATE");
    EXPECT_THROW(TestDatabase::await(t.db().run([flag](SqlConnection &c) { return Tables::insertFlag(c, flag); })),
        SqlException);
}

TEST(AppDatabaseTest, UniqueKeyIsPerDateAndPath)
{
    TestDatabase t;
    BillsDao dao(t.db());
    TestDatabase::await(dao.insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf"))));
    try {
        TestDatabase::await(dao.insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf"))));
        FAIL() << "expected a uniqueness error";
    } catch (const SqlException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"))) << e.message().toStdString();
    }
    // The same path on another day is a different key and is accepted.
    EXPECT_NO_THROW(
        TestDatabase::await(dao.insertBill(bill(QStringLiteral("2024-03-08"), QStringLiteral("/v/a.pdf")))));
}

TEST(AppDatabaseTest, DefaultsAndDateTimesReadBackInWholeSeconds)
{
    TestDatabase t;
    BillsDao dao(t.db());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const qint64 id
        = TestDatabase::await(dao.insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf"))));
    const auto row = TestDatabase::await(dao.getBillById(id));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->views, 0);
    // importedAt defaults to the insert time and reads back in local time.
    EXPECT_GE(row->importedAt.toSecsSinceEpoch(), before);
    EXPECT_LE(row->importedAt.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(row->importedAt.timeSpec(), Qt::LocalTime);

    BillsLocalCompanion withTime = bill(QStringLiteral("2024-03-08"), QStringLiteral("/v/b.pdf"));
    // 1710000000789 ms is 789 ms past second 1710000000; only the whole second survives.
    const QDateTime fractional = QDateTime::fromMSecsSinceEpoch(1710000000789);
    withTime.importedAt = fractional;
    const auto back = TestDatabase::await(dao.getBillById(TestDatabase::await(dao.insertBill(withTime))));
    EXPECT_EQ(back->importedAt, QDateTime::fromSecsSinceEpoch(1710000000));
}

TEST(AppDatabaseTest, TransactionRollsBackAndPassesTheFailureOn)
{
    TestDatabase t;
    auto body = [](SqlConnection &c) {
        // A bill and a visit are both written before the failure, so the rollback must undo
        // changes in two tables.
        Tables::insertBill(c, bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf")));
        VisitsLocalCompanion v;
        v.dateFull = QStringLiteral("2024-03-07");
        Tables::insertVisit(c, v);
        throw AppException(QStringLiteral("disk full"));
    };
    try {
        TestDatabase::await(t.db().transaction(body));
        FAIL();
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("disk full"));
    }
    const auto counts = TestDatabase::await(t.db().run([](SqlConnection &c) {
        return std::get<qint64>(c.scalar(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM bills_local) + (SELECT COUNT(*) FROM visits_local)")));
    }));
    // Zero rows in both tables. The insert below repeats the rolled-back bill's date and path, so
    // it succeeds only because that row is gone; a kept row would break the unique key.
    EXPECT_EQ(counts, 0);
    // The connection is usable afterwards.
    EXPECT_NO_THROW(TestDatabase::await(
        BillsDao(t.db()).insertBill(bill(QStringLiteral("2024-03-07"), QStringLiteral("/v/a.pdf")))));
}

TEST(AppDatabaseTest, DatabaseSurvivesANewProcessWithTheRealKeyring)
{
    // The real credential store needs the session bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus (scripts/test provides a private keyring)";
    QTemporaryDir vault;
    auto runCli = [&](const QStringList &args) {
        QProcess p;
        // Each call starts a separate tool process on the same vault.
        p.start(QStringLiteral(TALLYWICK_CLI_PATH), QStringList {QStringLiteral("--vault"), vault.path()} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    QString made;
    // The second argument receives text that is shown if preparing the vault fails.
    ASSERT_TRUE(makeKeyringVault(vault.path(), &made)) << made.toStdString();
    const QString first = runCli({QStringLiteral("status")});
    EXPECT_TRUE(first.contains(QStringLiteral("\"encrypted\":true"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("\"schemaVersion\":5"))) << first.toStdString();
    // The second process reads the key back from the keyring and opens the same file.
    const QString second = runCli({QStringLiteral("status")});
    // Identical status output from both runs shows the second process found the same key and file.
    EXPECT_EQ(first, second);
    EXPECT_NE(
        fileHead(QDir(vault.path()).filePath(QStringLiteral("tallywick.db")), 16), QByteArray("SQLite format 3\0", 16));
}

} // namespace
