/*
 * Tests KeychainService::getOrGenerateDbKey against an in-memory credential store, running each
 * coroutine to completion with syncWait. A decision table sets four things for each row: whether a
 * key is stored, whether a non-empty database file exists, and whether store reads or writes fail.
 * Each row then checks the returned key, the error text and what was written to the store. A
 * second test checks that the missing-key error names the database path and the entry to restore.
 * A third runs two services over one delayed store and expects them to share a single key.
 */
#include "base/app_exception.h"
#include "harness/memory_credential_store.h"
#include "harness/sync_wait.h"
#include "platform/slow_credential_store.h"
#include "services/security/keychain_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// This value has 64 characters, the same length the NewKey rows demand of a generated key, so only
// exact equality tells a returned stored key apart.
const QString kStoredKey = QString(64, QLatin1Char('7'));

// Key returns the stored value with no writes, and NewKey writes a fresh key plus the generated
// marker. ErrorWithoutWrite throws and writes nothing, and Error throws and leaves no key entry.
enum class Answer { Key, NewKey, ErrorWithoutWrite, Error };

struct Row {
    const char *name;
    bool stored; // a key is in the store
    bool databaseExists; // tallywick.db exists and is not empty
    bool readFails; // the store cannot be read (locked, prompt dismissed)
    bool writeFails; // the store refuses writes
    Answer answer;
    const char *message; // a part of the error text
};

// The whole decision, through the real service over an in-memory store.
TEST(KeychainServiceTest, KeyDecisionTable)
{
    // A stored key with failing reads still gives an error rather than the key. The only row that
    // reaches a write is the one with no key and no database.
    const std::vector<Row> rows {
        {"found", true, true, false, false, Answer::Key, nullptr},
        {"not found without a database", false, false, false, false, Answer::NewKey, nullptr},
        {"not found with a database", false, true, false, false, Answer::ErrorWithoutWrite, "tallywick.db exists"},
        {"locked", true, true, true, false, Answer::ErrorWithoutWrite, "The keyring is locked"},
        {"locked without a database", false, false, true, false, Answer::ErrorWithoutWrite, "The keyring is locked"},
        {"store error", false, false, false, true, Answer::Error, "could not be stored in the keyring"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh directory, so a database file made for one row never affects the
        // next.
        QTemporaryDir dir;
        const QString db = QDir(dir.path()).filePath(QStringLiteral("tallywick.db"));
        if (row.databaseExists) {
            QFile f(db);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("SQLite format 3");
        }
        auto store = std::make_shared<MemoryCredentialStore>();
        if (row.stored)
            store->setValue(KeychainService::kKeyEntry, kStoredKey);
        if (row.readFails)
            store->failReads(-1, QStringLiteral("prompt dismissed"));
        store->setFailWrites(row.writeFails);
        KeychainService keychain(store);

        QString key;
        QString error;
        // Only AppException is caught here, so any other exception type escapes and fails the
        // test.
        try {
            key = syncWait(keychain.getOrGenerateDbKey(db));
        } catch (const AppException &e) {
            error = e.message();
        }
        switch (row.answer) {
        case Answer::Key:
            EXPECT_EQ(key, kStoredKey);
            EXPECT_EQ(store->writes(), 0);
            break;
        case Answer::NewKey:
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key).hasMatch())
                << key.toStdString();
            EXPECT_EQ(store->values().value(KeychainService::kKeyEntry), key);
            EXPECT_EQ(store->values().value(KeychainService::kGeneratedEntry), QStringLiteral("true"));
            break;
        case Answer::ErrorWithoutWrite:
            EXPECT_TRUE(key.isEmpty());
            EXPECT_TRUE(error.contains(QLatin1String(row.message))) << error.toStdString();
            EXPECT_EQ(store->writes(), 0) << "nothing is ever written over an existing item";
            // QHash::value returns an empty QString for an absent entry, so rows without a stored
            // key expect the entry still to be missing.
            EXPECT_EQ(store->values().value(KeychainService::kKeyEntry), row.stored ? kStoredKey : QString());
            break;
        case Answer::Error:
            EXPECT_TRUE(key.isEmpty());
            EXPECT_TRUE(error.contains(QLatin1String(row.message))) << error.toStdString();
            // Even after a refused write, the store must hold no key entry.
            EXPECT_FALSE(store->values().contains(KeychainService::kKeyEntry));
            break;
        }
    }
}

TEST(KeychainServiceTest, MissingKeyErrorNamesTheDatabaseAndWhatToRestore)
{
    QTemporaryDir dir;
    const QString db = QDir(dir.path()).filePath(QStringLiteral("tallywick.db"));
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Closing flushes the single byte to disk, so the service sees a non-empty file and takes the
    // existing-database error path.
    f.close();
    KeychainService keychain(std::make_shared<MemoryCredentialStore>());
    try {
        syncWait(keychain.getOrGenerateDbKey(db));
        // This line runs only if no exception was thrown.
        FAIL() << "a missing key of an existing database is an error";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().contains(db)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("restore the keyring entry \"db_encryption_key\"")));
    }
}

// The window and the command-line tool started together on a new machine: both find no key, and
// only one may make it, or the other's new database is keyed with a key the keyring no longer holds.
TEST(KeychainServiceTest, TwoFirstOpeningsAtOnceShareOneKey)
{
    QTemporaryDir dir;
    const QString db = QDir(dir.path()).filePath(QStringLiteral("tallywick.db"));
    auto memory = std::make_shared<MemoryCredentialStore>();
    auto slow = std::make_shared<SlowCredentialStore>(memory, std::chrono::milliseconds(30));
    KeychainService first(slow);
    KeychainService second(slow);
    // Both calls are made before either is awaited, so the two lookups overlap while the slow
    // store delays each access by 30 ms.
    auto both = [&]() -> QCoro::Task<std::pair<QString, QString>> {
        auto a = first.getOrGenerateDbKey(db);
        auto b = second.getOrGenerateDbKey(db);
        QString keyA = co_await std::move(a);
        QString keyB = co_await std::move(b);
        co_return std::pair {keyA, keyB};
    };
    const auto [keyA, keyB] = syncWait(both());
    EXPECT_EQ(keyA, keyB);
    // The one key left in the store is the key both callers got, so any later opening will read
    // that same key.
    EXPECT_EQ(memory->values().value(KeychainService::kKeyEntry), keyA);
}

} // namespace
