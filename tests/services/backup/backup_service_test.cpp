// Backups through the real SQLCipher database and the real file system; the keyrings are
// in-memory stores, a fresh one for every restore, as on a new computer.
#include "base/app_exception.h"
#include "harness/memory_credential_store.h"
#include "harness/memory_key_value_store.h"
#include "services/backup/backup_decryptor.h"
#include "services/backup/backup_header.h"
#include "services/backup/backup_service.h"
#include "services/security/key_recovery.h"
#include "services/security/keychain_service.h"
#include "services/security/recovery_code.h"
#include "services/security/recovery_sheet.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Long enough to be accepted; the short-passphrase test uses "short" to see backup refused.
const QByteArray kPassphrase = "correct horse battery staple";
// Cheap Argon2id settings: the format stores them, so restore follows whatever was used.
const BackupEncryptor::Limits kCheap {1, 8u << 20};

// SetUp writes each marker into one place: a provider, OCR text, flag details, a document and a
// rule file. None may appear as plain bytes in the backup.
const char *const kMarkers[] = {"PROVIDER-MARKER-Zeta", "OCR-TEXT-MARKER-Kappa", "FLAG-DETAIL-MARKER-Omega",
    "DOCUMENT-MARKER-Alpha", "RULE-MARKER-Sigma"};

// Each call gets its own empty store, so the root directory is the only setting it holds.
PrefsService prefsAt(const QString &root)
{
    PrefsService prefs(std::make_shared<MemoryKeyValueStore>());
    prefs.setRootDirOverride(root);
    return prefs;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first, so a nested path under a dated folder can be written in
    // one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Fails only this helper; the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/// Relative path -> SHA-256 of every file but the database and its companions.
QMap<QString, QByteArray> fileHashes(const QString &root)
{
    QMap<QString, QByteArray> hashes;
    // QDir::Hidden includes dot files and Subdirectories walks nested folders, so the whole tree
    // is compared.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        // Skips the database file and every file whose name begins with it. The database is
        // compared by its rows through dumpRows instead.
        if (rel.startsWith(QLatin1String("tallywick.db")))
            continue;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Keyed by path relative to root, so two roots holding the same tree give equal maps.
        hashes.insert(rel, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return hashes;
}

/// Every row of every table, as text.
QStringList dumpRows(AppDatabase &db)
{
    return TestDatabase::await(db.run([](SqlConnection &c) {
        QStringList tables;
        // Tables sorted by name and rows by rowid make the list order the same for two databases
        // with equal content.
        auto names = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
        while (names.next())
            tables << names.text(0);
        QStringList rows;
        for (const QString &table : tables) {
            QStringList columns;
            auto info = c.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            while (info.next())
                columns << QStringLiteral("quote(\"%1\")").arg(info.text(info.column("name")));
            auto q = c.query(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                                 .arg(columns.join(QStringLiteral(" || '|' || ")), table));
            while (q.next())
                rows << table + QLatin1Char('|') + q.text(0);
        }
        return rows;
    }));
}

// Fixes the task type, so backup and restore calls read as await(service.backup(...)).
BackupOutcome await(QCoro::Task<BackupOutcome> &&task)
{
    return TestDatabase::await(std::move(task));
}

class BackupServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows with fields and flags, written through the program's own connection.
        TestDatabase::await(m_source.db().run([](SqlConnection &c) {
            // Forty bills, each with one DUPLICATE flag. The day is i % 28 + 1, padded to two
            // digits, so i = 30 gives 03. Flag bill_id i + 1 points at the bill inserted in the
            // same step when ids start at 1.
            for (int i = 0; i < 40; ++i) {
                c.insert(QStringLiteral("INSERT INTO bills_local (visit_date_full, provider, amount_cents, codes, "
                                        "description, source_path, raw_text, parsed_fields_json) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("2024-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                        QStringLiteral("PROVIDER-MARKER-Zeta %1").arg(i), qint64(1000 + i), QStringLiteral("99213"),
                        QStringLiteral("Office visit %1").arg(i), QStringLiteral("/vault/scan%1.pdf").arg(i),
                        QStringLiteral("OCR-TEXT-MARKER-Kappa ") + QString(200, QLatin1Char('x')),
                        QStringLiteral("{\"provider\":\"p%1\"}").arg(i)});
                c.insert(QStringLiteral("INSERT INTO flags_local (bill_id, flag_type, score, details_json) "
                                        "VALUES (?, 'DUPLICATE', 0.5, ?)"),
                    {qint64(i + 1), QStringLiteral("{\"reason\":\"FLAG-DETAIL-MARKER-Omega\"}")});
            }
        }));
        // Documents: one larger than a chunk, an empty one, a nested rule file, a name with accents.
        QByteArray big = QByteArray("DOCUMENT-MARKER-Alpha ").repeated(4000);
        // Three MiB of random bytes from a fixed seed, the same on every run. fillRange fills
        // noise.size() / 4 words of 32 bits.
        QByteArray noise(3 << 20, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        big += noise;
        writeFile(root() + QStringLiteral("/_BillingDocs/2024-03-05/scan.pdf"), big);
        writeFile(root() + QStringLiteral("/_BillingDocs/2024-03-05/empty.png"), {});
        // A non-ASCII file name, which restore must bring back unchanged.
        writeFile(root() + QStringLiteral("/_BillingDocs/2024-03-06/Facture é ü.pdf"), "DOCUMENT-MARKER-Alpha small");
        writeFile(root() + QStringLiteral("/_Rules/pairs.csv"), "code1,code2\nRULE-MARKER-Sigma,2\n");
        // A copy still being written is not a document.
        writeFile(root() + QStringLiteral("/_BillingDocs/2024-03-05/") + LocalVaultService::partialPrefix()
                + QStringLiteral("1-x.pdf"),
            "half");
        // The source key as its keychain holds it. A test below decodes it with fromHex and
        // searches the backup for both forms.
        m_sourceKey = m_source.credentials().values().value(KeychainService::kKeyEntry);
        ASSERT_EQ(m_sourceKey.size(), 64);
    }

    QString root() const { return m_source.root(); }

    BackupService sourceService()
    {
        // The source's own database and keychain, with a vault rooted at the source folder.
        BackupService service(m_source.db(), m_source.keychain(), LocalVaultService(prefsAt(root())));
        service.setLimits(kCheap);
        return service;
    }

    QString makeBackup()
    {
        const QString file = m_out.filePath(QStringLiteral("vault.twbackup"));
        BackupService service = sourceService();
        await(service.backup(file, kPassphrase));
        return file;
    }

    /// A restore on a computer whose keyring is empty.
    struct Restore {
        // A new empty store for each Restore; writes() counts what restore puts into it.
        std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
        KeychainService keychain {store};
    };
    BackupOutcome restoreInto(
        Restore &target, const QString &file, const QString &folder, const QByteArray &passphrase = kPassphrase)
    {
        // The database object is the source's; where the restore lands is set by the folder and
        // the target keychain.
        BackupService service(m_source.db(), target.keychain, LocalVaultService(prefsAt(folder)));
        return await(service.restore(file, passphrase, folder));
    }

    TestDatabase m_source;
    QTemporaryDir m_out;
    QTemporaryDir m_restoreParent;
    QString m_sourceKey;
};

TEST_F(BackupServiceTest, RoundTripOnAFreshKeyringGivesTheSameRowsFilesAndKey)
{
    const QStringList rowsBefore = dumpRows(m_source.db());
    std::vector<BackupProgress> seen;
    const QString file = m_out.filePath(QStringLiteral("vault.twbackup"));
    BackupService service = sourceService();
    const BackupOutcome written
        = await(service.backup(file, kPassphrase, [&seen](const BackupProgress &p) { seen.push_back(p); }));
    EXPECT_EQ(written.files, 5); // the database and four documents; the partial copy stays out
    ASSERT_FALSE(seen.empty());
    // The last progress report must be complete, in files and in bytes.
    EXPECT_EQ(seen.back().filesDone, seen.back().filesTotal);
    EXPECT_EQ(seen.back().bytesDone, seen.back().bytesTotal);
    // The backup file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    Restore fresh;
    const QString folder = m_restoreParent.filePath(QStringLiteral("restored"));
    std::vector<BackupProgress> restoring;
    BackupService restorer(m_source.db(), fresh.keychain, LocalVaultService(prefsAt(folder)));
    const BackupOutcome restored = await(
        restorer.restore(file, kPassphrase, folder, [&restoring](const BackupProgress &p) { restoring.push_back(p); }));
    EXPECT_EQ(restored.files, 5);
    ASSERT_FALSE(restoring.empty());
    EXPECT_EQ(restoring.back().filesDone, restoring.back().filesTotal);

    EXPECT_EQ(fresh.store->values().value(KeychainService::kKeyEntry), m_sourceKey);
    // The marker entry is stored as the text "true".
    EXPECT_EQ(fresh.store->values().value(KeychainService::kGeneratedEntry), QStringLiteral("true"));
    QMap<QString, QByteArray> expected = fileHashes(root());
    // The partial copy is in the source tree but must not come back.
    expected.remove(
        QStringLiteral("_BillingDocs/2024-03-05/") + LocalVaultService::partialPrefix() + QStringLiteral("1-x.pdf"));
    EXPECT_EQ(fileHashes(folder), expected);

    // The restored database opens with the key now in the fresh keyring and holds the same rows.
    AppDatabase reopened(AppDatabaseOptions {{}, [folder] { return folder; }, &fresh.keychain});
    EXPECT_EQ(dumpRows(reopened), rowsBefore);
    // Two writes: the key and the generated marker. Reopening the database stores nothing more.
    EXPECT_EQ(fresh.store->writes(), 2);
}

TEST_F(BackupServiceTest, NoPlaintextOfDocumentsFieldsOrKeyInsideTheBackup)
{
    QFile f(makeBackup());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (const char *marker : kMarkers)
        EXPECT_FALSE(bytes.contains(marker)) << marker;
    EXPECT_FALSE(bytes.contains(m_sourceKey.toLatin1()));
    // The key is searched both as its hex text and as the raw bytes fromHex gives.
    EXPECT_FALSE(bytes.contains(QByteArray::fromHex(m_sourceKey.toLatin1())));
    EXPECT_FALSE(bytes.contains("_BillingDocs"));
    // The SQLite file header string must be absent, so the database does not appear unencrypted.
    EXPECT_FALSE(bytes.contains("SQLite format 3"));
}

/// Offsets of the chunks after the header: each a u32 length and that many bytes.
QList<qint64> chunkOffsets(const QByteArray &bytes)
{
    QList<qint64> offsets;
    // Walks the length prefixes from the end of the fixed header and stops once fewer than 4 bytes
    // remain. A chunk of length 100 at offset H puts the next one at H + 104.
    for (qint64 at = BackupHeader::kSize; at + 4 <= bytes.size();) {
        offsets << at;
        at += 4 + qFromLittleEndian<quint32>(bytes.constData() + at);
    }
    return offsets;
}

TEST_F(BackupServiceTest, DamagedBackupsAreRefusedAndNothingIsWritten)
{
    const QString file = makeBackup();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    const QList<qint64> chunks = chunkOffsets(good);
    ASSERT_GE(chunks.size(), 4); // the big document spans several chunks

    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray passphrase;
        const char *message;
    };
    // XOR with 1 flips the lowest bit of one byte, the smallest change a check must still catch.
    auto flipped = [&good](qint64 at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x01);
        return b;
    };
    // Each case gives the text its error must contain. Every case must also say "Nothing was
    // restored", leave no folder, and make no keyring writes.
    const std::vector<Case> cases {
        {"wrong passphrase", good, "correct horse battery stapler", "The passphrase is wrong."},
        {"a byte of the key settings", flipped(20), kPassphrase, "header was changed"},
        {"a byte of the first chunk", flipped(chunks[0] + 10), kPassphrase, "damaged"},
        {"a byte in the middle", flipped(good.size() / 2), kPassphrase, "damaged"},
        {"the last byte", flipped(good.size() - 1), kPassphrase, "damaged"},
        {"a chunk length", flipped(chunks[1]), kPassphrase, "backup is"},
        {"cut in the middle", good.left(good.size() / 2), kPassphrase, "cut short"},
        {"cut before the final chunk", good.left(chunks.last()), kPassphrase, "cut short"},
        {"cut by one byte", good.left(good.size() - 1), kPassphrase, "cut short"},
        {"cut inside the header", good.left(30), kPassphrase, "ends inside its header"},
        {"bytes after the end", good + "x", kPassphrase, "damaged"},
        {"two chunks swapped",
            [&] {
                QByteArray b = good;
                const qint64 a = chunks[1], c = chunks[2], len = c - a;
                const QByteArray first = good.mid(a, len), second = good.mid(c, len);
                // Swaps chunks[1] and chunks[2] only when the second, read over the same span, is
                // as long as the first.
                if (second.size() == first.size()) {
                    b.replace(a, len, second);
                    b.replace(c, len, first);
                }
                return b;
            }(),
            kPassphrase, "damaged"},
        {"not a backup", QByteArray("%PDF-1.7 hello"), kPassphrase, "not a Tallywick backup"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = m_out.filePath(QStringLiteral("broken.twbackup"));
        // Every case reuses one file name, so the previous case's file is removed first.
        QFile::remove(broken);
        writeFile(broken, c.bytes);
        Restore fresh;
        const QString folder = m_restoreParent.filePath(QStringLiteral("target"));
        QString error;
        try {
            // The outcome is discarded. If nothing throws, error stays empty and the checks below
            // fail.
            restoreInto(fresh, broken, folder, c.passphrase);
        } catch (const AppException &e) {
            error = e.message();
        }
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("Nothing was restored"))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder));
        // The parent folder must stay empty, so no partial or temporary folder is left behind.
        EXPECT_EQ(QDir(m_restoreParent.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        EXPECT_EQ(fresh.store->writes(), 0);
    }
}

TEST_F(BackupServiceTest, RestoreGoesOnlyIntoAFolderWithoutFiles)
{
    const QString file = makeBackup();
    // Empty standard folders, as a vault root resolved once holds them, give way to the restore.
    const QString emptyVault = m_restoreParent.filePath(QStringLiteral("empty"));
    // Creates the standard subfolders, all empty; a folder holding only empty folders still counts
    // as without files.
    LocalVaultService::ensureStandardFolders(emptyVault);
    Restore fresh;
    EXPECT_EQ(restoreInto(fresh, file, emptyVault).files, 5);
    EXPECT_TRUE(QFileInfo(emptyVault + QStringLiteral("/tallywick.db")).isFile());

    // A folder with one file is refused and left exactly as it was.
    const QString used = m_restoreParent.filePath(QStringLiteral("used"));
    writeFile(used + QStringLiteral("/_Exports/summary.pdf"), "mine");
    Restore other;
    EXPECT_THROW(restoreInto(other, file, used), AppException);
    // The one file placed there is still the only file.
    EXPECT_EQ(fileHashes(used).keys(), QStringList {QStringLiteral("_Exports/summary.pdf")});
    EXPECT_EQ(other.store->writes(), 0);
}

TEST_F(BackupServiceTest, AKeyringHoldingAnotherDatabasesKeyIsNeverOverwritten)
{
    const QString file = makeBackup();
    Restore busy;
    // Sixty-four 'a' characters stand for another database's key already in this keyring.
    busy.store->setValue(KeychainService::kKeyEntry, QString(64, QLatin1Char('a')));
    const QString folder = m_restoreParent.filePath(QStringLiteral("second"));
    EXPECT_THROW(restoreInto(busy, file, folder), AppException);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(busy.store->values().value(KeychainService::kKeyEntry), QString(64, QLatin1Char('a')));

    // The same key (a restore on the computer that made the backup) is fine.
    Restore same;
    same.store->setValue(KeychainService::kKeyEntry, m_sourceKey);
    // Restoring where the same key is already present succeeds and adds no keyring write.
    EXPECT_EQ(restoreInto(same, file, folder).files, 5);
    EXPECT_EQ(same.store->writes(), 0);
}

TEST_F(BackupServiceTest, ALockedKeyringOrAShortPassphraseStopsBeforeAnythingIsWritten)
{
    BackupService service = sourceService();
    const QString file = m_out.filePath(QStringLiteral("short.twbackup"));
    EXPECT_THROW(await(service.backup(file, "short")), AppException);
    // The refused passphrase leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(file));

    const QString backup = makeBackup();
    Restore locked;
    // Reading the keyring fails with this message, the case the test calls locked.
    locked.store->failReads(-1, QStringLiteral("prompt dismissed"));
    const QString folder = m_restoreParent.filePath(QStringLiteral("locked"));
    EXPECT_THROW(restoreInto(locked, backup, folder), AppException);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(RecoveryCodeTest, CodesCarryTheKeyAndCatchTypos)
{
    for (int i = 0; i < 50; ++i) {
        QByteArray raw(32, Qt::Uninitialized);
        // Eight 32-bit words fill the 32 bytes; toHex then gives a 64-character key.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 8);
        const QString key = QString::fromLatin1(raw.toHex());
        const QString code = RecoveryCode::fromKey(key);
        ASSERT_EQ(code.size(), 56 + 13);
        EXPECT_EQ(RecoveryCode::toKey(code), key);
        // As people type it: lower case, spaces for dashes, O for 0 and l for 1.
        QString typed = code.toLower().replace(QLatin1Char('-'), QLatin1Char(' '));
        typed.replace(QLatin1Char('0'), QLatin1Char('o')).replace(QLatin1Char('1'), QLatin1Char('l'));
        EXPECT_EQ(RecoveryCode::toKey(typed), key);
        // One character changed, or one left out, is caught.
        QString typo = code;
        // Adds one position for every four characters already passed. For i = 5, at = 5 + 1 = 6.
        const int at = i % 56 + i % 56 / 4;
        typo[at] = typo[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        if (typo[at] != QLatin1Char('-')) {
            EXPECT_THROW(RecoveryCode::toKey(typo), AppException) << typo.toStdString();
        }
        // Dropping the last character must also be refused.
        EXPECT_THROW(RecoveryCode::toKey(code.left(code.size() - 1)), AppException);
    }
    // Text that is not a code at all is refused.
    EXPECT_THROW(RecoveryCode::toKey(QStringLiteral("hello")), AppException);
}

TEST_F(BackupServiceTest, ARecoveryCodeBringsTheKeyBackIntoAnEmptyKeyring)
{
    const QString code = RecoveryCode::fromKey(m_sourceKey);
    Restore fresh;
    // Recovery into the empty keyring for the source's vault.
    KeyRecovery recovery(fresh.keychain, LocalVaultService(prefsAt(root())));

    // The code of another database is refused before anything is stored.
    const QString other = RecoveryCode::fromKey(QString(64, QLatin1Char('b')));
    EXPECT_THROW(TestDatabase::await(recovery.recover(other)), AppException);
    EXPECT_EQ(fresh.store->writes(), 0);

    // A lower-case code is still accepted.
    TestDatabase::await(recovery.recover(code.toLower()));
    EXPECT_EQ(fresh.store->values().value(KeychainService::kKeyEntry), m_sourceKey);
    // code() gives back the code in its original form, though it was entered in lower case.
    EXPECT_EQ(TestDatabase::await(recovery.code()), code);

    const QStringList rows = dumpRows(m_source.db());
    const QString vault = root();
    AppDatabase reopened(AppDatabaseOptions {{}, [vault] { return vault; }, &fresh.keychain});
    EXPECT_EQ(dumpRows(reopened), rows);
}

TEST(RecoverySheetTest, TheSheetIsAPdfWithTheCodeInGroupsAndTheWarning)
{
    QTemporaryDir dir;
    const QString code = RecoveryCode::fromKey(QString(64, QLatin1Char('c')));
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    RecoverySheet::write(path, code, QStringLiteral("/home/me/Tallywick/tallywick.db"), QDate(2024, 3, 14));
    QProcess text;
    // Reads the written sheet back as text through pdftotext, which must be on the path.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Tallywick recovery code")));
    // Each dash-separated group must appear, whatever the layout puts between groups.
    for (const QString &group : code.split(QLatin1Char('-')))
        EXPECT_TRUE(out.contains(group)) << group.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("tallywick-cli key recover")));
    EXPECT_TRUE(out.contains(QStringLiteral("cannot be")));
}

} // namespace
