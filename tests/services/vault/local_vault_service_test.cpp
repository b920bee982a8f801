/*
 * Tests the local vault service: how the root folder is chosen from a stored override, the
 * date-named billing folders, copies under cleaned and numbered names, file modes, copies made at
 * the same time, and a copy that fails partway. Each test gets a new in-memory key-value store
 * whose override points at a temporary root. Every vault() call builds a new service over that
 * store, so changes to the store during a test are seen by the next call. A last test checks
 * PrefsService on its own, reading and writing the override directly.
 */
#include "base/app_exception.h"
#include "harness/memory_key_value_store.h"
#include "services/vault/local_vault_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Returns the path so a call can sit inside a larger expression; a failed open is reported as a
// test failure, but the test goes on.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// An unreadable or missing file yields an empty array, so it never equals non-empty expected
// bytes.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

class LocalVaultServiceTest : public ::testing::Test {
protected:
    // The override must be stored before any vault() call, because the service reads its root from
    // the store; an invalid temporary folder stops the test.
    void SetUp() override
    {
        store = std::make_shared<MemoryKeyValueStore>();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(src.isValid());
        ASSERT_TRUE(store->setValue(QStringLiteral("rootDirOverride"), root.path()));
    }
    // The service holds no state of its own between calls, so results depend only on the store and
    // on what is already on disk.
    LocalVaultService vault() const { return LocalVaultService(PrefsService(store)); }

    std::shared_ptr<MemoryKeyValueStore> store;
    QTemporaryDir root;
    QTemporaryDir src;
};

TEST_F(LocalVaultServiceTest, OverrideIsReturnedUnchangedWithoutSubfolders)
{
    // The override comes back as it was, and the empty listing shows that getRootDir made no
    // subfolders there.
    EXPECT_EQ(vault().getRootDir(), root.path());
    EXPECT_TRUE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(LocalVaultServiceTest, DeletedOverrideFallsBackToDefaultRootAndStaysStored)
{
    // The override names a folder that is never created, so the service must fall back.
    const QString gone = root.path() + QStringLiteral("/gone");
    store->setValue(QStringLiteral("rootDirOverride"), gone);
    const QString r = vault().getRootDir();
    EXPECT_EQ(r, LocalVaultService::defaultRootDir());
    EXPECT_TRUE(r.endsWith(QStringLiteral("/Documents/Tallywick")));
    // The fallback root gets these three subfolders at once, while _Rules is left for its own
    // getter to make.
    for (const char *sub : {"_BillingDocs", "_Summaries", "_Exports"})
        EXPECT_TRUE(QFileInfo(QDir(r).filePath(QLatin1String(sub))).isDir()) << sub;
    EXPECT_FALSE(QFileInfo::exists(QDir(r).filePath(QStringLiteral("_Rules"))));
    // The fallback does not rewrite or clear the stored override.
    EXPECT_EQ(store->value(QStringLiteral("rootDirOverride")), gone);
}

TEST_F(LocalVaultServiceTest, SubfoldersAreCreatedOnDemand)
{
    const auto v = vault();
    // The date is written as yyyy-MM-dd with a zero-padded four-digit year, so 987-01-02 becomes
    // 0987-01-02.
    EXPECT_EQ(v.getBillingDocsDir(QDate(2024, 3, 5)), root.path() + QStringLiteral("/_BillingDocs/2024-03-05"));
    EXPECT_EQ(v.getBillingDocsDir(QDate(987, 1, 2)), root.path() + QStringLiteral("/_BillingDocs/0987-01-02"));
    // Each getter creates its folder the first time it is called.
    EXPECT_TRUE(QFileInfo(v.getRulesDir()).isDir());
    EXPECT_TRUE(QFileInfo(v.getSummariesDir()).isDir());
    EXPECT_TRUE(QFileInfo(v.getExportsDir()).isDir());
}

TEST_F(LocalVaultServiceTest, CopiesGetSanitisedAndVersionedNames)
{
    struct Case {
        const char *source;
        std::vector<const char *> stored;
    };
    // Each copy of the same source into the same day gets the next number before the last dot:
    // "archive.tar.gz" becomes "archive.tar_v2.gz", and a name with no dot gets "_v2" at its end.
    // The characters < > | ? * and " become underscores.
    const std::vector<Case> cases = {
        {"scan.pdf", {"scan.pdf", "scan_v2.pdf", "scan_v3.pdf"}},
        {"README", {"README", "README_v2", "README_v3"}},
        {"a<b>.pdf", {"a_b_.pdf", "a_b__v2.pdf"}},
        {"archive.tar.gz", {"archive.tar.gz", "archive.tar_v2.gz"}},
        {"a|b?c*d\".png", {"a_b_c_d_.png"}},
    };
    const QDate date(2024, 3, 5);
    for (const auto &c : cases) {
        // The content includes the source's name, so copies from different cases can be told
        // apart.
        const QString source = writeFile(src.filePath(QString::fromUtf8(c.source)), QByteArray("bytes of ") + c.source);
        for (const char *expected : c.stored) {
            // A new service on each pass means the next number is chosen from the files already in
            // the folder.
            const QString target = vault().copyIntoBillingDocs(date, source);
            EXPECT_EQ(QFileInfo(target).fileName(), QString::fromUtf8(expected));
            EXPECT_EQ(readFile(target), readFile(source));
        }
        EXPECT_TRUE(QFileInfo::exists(source)) << "the source is never moved";
    }
}

// The date folder exists afterwards, so the folder is made before the source is checked.
TEST_F(LocalVaultServiceTest, MissingSourceFailsAfterDateFolderIsMade)
{
    const QString missing = src.filePath(QStringLiteral("vanished.pdf"));
    try {
        vault().copyIntoBillingDocs(QDate(2024, 3, 5), missing);
        FAIL() << "expected a failure";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Source file does not exist: ") + missing);
    }
    EXPECT_TRUE(QFileInfo(root.path() + QStringLiteral("/_BillingDocs/2024-03-05")).isDir());
}

TEST_F(LocalVaultServiceTest, ConcurrentCopiesNeverReplaceEachOther)
{
    // Two sources with the same name but different bytes, copied at the same time, many times.
    QDir(src.path()).mkpath(QStringLiteral("a"));
    QDir(src.path()).mkpath(QStringLiteral("b"));
    // The two sources share a file name but differ in every byte, so a copy that replaced another
    // would show up as the wrong content.
    const QByteArray bytesA(64 * 1024, 'A');
    const QByteArray bytesB(64 * 1024, 'B');
    const QString a = writeFile(src.filePath(QStringLiteral("a/bill.pdf")), bytesA);
    const QString b = writeFile(src.filePath(QStringLiteral("b/bill.pdf")), bytesB);
    const QDate date(2024, 6, 1);
    constexpr int rounds = 60;
    QStringList targets;
    for (int i = 0; i < rounds; ++i) {
        auto fa = QtConcurrent::run([&] { return vault().copyIntoBillingDocs(date, a); });
        auto fb = QtConcurrent::run([&] { return vault().copyIntoBillingDocs(date, b); });
        const QString ta = fa.result();
        const QString tb = fb.result();
        ASSERT_NE(ta, tb);
        EXPECT_EQ(readFile(ta), bytesA);
        EXPECT_EQ(readFile(tb), bytesB);
        targets << ta << tb;
    }
    const QStringList files = QDir(vault().getBillingDocsDir(date)).entryList(QDir::Files);
    // 60 rounds of two copies give 120 files; fewer would mean that one copy took another's name.
    EXPECT_EQ(files.size(), rounds * 2);
    int countA = 0, countB = 0;
    for (const QString &t : targets) {
        const QByteArray content = readFile(t);
        // Each comparison adds 1 or 0.
        countA += content == bytesA;
        countB += content == bytesB;
    }
    EXPECT_EQ(countA, rounds);
    EXPECT_EQ(countB, rounds);
}

// Masking with 0777 keeps only the permission bits and drops the file-type and special bits. If
// stat fails, the zeroed struct makes this return 0.
mode_t modeOf(const QString &path)
{
    struct stat st { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

TEST_F(LocalVaultServiceTest, FoldersAndCopiesArePrivateWhateverTheUmask)
{
    // Under umask 022, plain creation would give 0755 folders and 0644 files, so the 0700 and 0600
    // asserted below show that the service sets modes itself.
    const mode_t old = ::umask(022);
    const QString source = writeFile(src.path() + QStringLiteral("/scan.pdf"), QByteArrayLiteral("%PDF-1.4 scan"));
    QFile::setPermissions(
        source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString copy = vault().copyIntoBillingDocs(QDate(2024, 3, 5), source);
    const QString summaries = vault().getSummariesDir();
    ::umask(old);

    EXPECT_EQ(modeOf(root.path() + QStringLiteral("/_BillingDocs")), 0700u);
    EXPECT_EQ(modeOf(root.path() + QStringLiteral("/_BillingDocs/2024-03-05")), 0700u);
    EXPECT_EQ(modeOf(summaries), 0700u);
    EXPECT_EQ(modeOf(copy), 0600u) << "a 0644 source becomes a private copy";
    EXPECT_EQ(modeOf(source), 0644u) << "the source is never changed";
}

// The file layer fails in the middle of the copy (the file size limit makes write() fail): no
// file is left under the real name or a partial one.
TEST_F(LocalVaultServiceTest, CopyThatFailsHalfwayLeavesNothingBehind)
{
    // A 3 MiB source, three times the 1 MiB soft limit set below.
    const QString source = writeFile(src.path() + QStringLiteral("/big.pdf"), QByteArray(3 << 20, 'x'));
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    try {
        vault().copyIntoBillingDocs(QDate(2024, 3, 5), source);
    } catch (const AppException &e) {
        error = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to copy file from ") + source + QStringLiteral(" to ")))
        << error.toStdString();
    const QDir folder(root.path() + QStringLiteral("/_BillingDocs/2024-03-05"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also fail
    // this check.
    EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty())
        << folder.entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(',')).toStdString();
    // The next copy of the same file gets the plain name, not a version.
    EXPECT_TRUE(vault()
                    .copyIntoBillingDocs(QDate(2024, 3, 5), writeFile(src.path() + QStringLiteral("/big.pdf"), "small"))
                    .endsWith(QStringLiteral("/big.pdf")));
}

// An unset key reads as nullopt. Set and clear report success as a bool, and both return false
// once the store refuses writes.
TEST(PrefsServiceTest, RootOverrideRoundTripAndRefusedWrites)
{
    auto store = std::make_shared<MemoryKeyValueStore>();
    PrefsService prefs(store);
    EXPECT_FALSE(prefs.getRootDirOverride().has_value());
    EXPECT_FALSE(prefs.getTesseractPath().has_value());
    EXPECT_TRUE(prefs.setRootDirOverride(QStringLiteral("/data/vault")));
    EXPECT_EQ(prefs.getRootDirOverride(), QStringLiteral("/data/vault"));
    EXPECT_TRUE(prefs.clearRootDirOverride());
    EXPECT_FALSE(prefs.getRootDirOverride().has_value());
    store->setFailWrites(true);
    EXPECT_FALSE(prefs.setRootDirOverride(QStringLiteral("/x")));
    EXPECT_FALSE(prefs.clearRootDirOverride());
}

} // namespace
