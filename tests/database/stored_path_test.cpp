// Document paths in the store: relative to the vault inside it, unchanged outside it, absolute
// again when read.
#include "database/stored_path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(StoredPathTest, PathsInsideTheVaultAreStoredRelativeAndComeBackAbsolute)
{
    const QString root = QStringLiteral("/home/ann/Tallywick");
    const struct {
        const char *path;
        const char *stored;
    } cases[] = {
        {"/home/ann/Tallywick/_BillingDocs/2024-03-05/scan.pdf", "_BillingDocs/2024-03-05/scan.pdf"},
        {"/home/ann/Tallywick/./_BillingDocs/../_BillingDocs/2024-03-05/a b.png", "_BillingDocs/2024-03-05/a b.png"},
        // Outside the vault, a neighbour whose name begins like the root's, the root itself.
        {"/home/ann/Other/scan.pdf", "/home/ann/Other/scan.pdf"},
        {"/home/ann/Tallywick2/scan.pdf", "/home/ann/Tallywick2/scan.pdf"},
        {"/home/ann/Tallywick", "/home/ann/Tallywick"},
        // Virtual batch paths and paths of another system's database stay as they are.
        {"batch://0b8e1c9e-8a51-4b0b-9a57-6f1f0c2b1e11", "batch://0b8e1c9e-8a51-4b0b-9a57-6f1f0c2b1e11"},
        {"C:\\Users\\ann\\Documents\\Tallywick\\scan.pdf", "C:\\Users\\ann\\Documents\\Tallywick\\scan.pdf"},
    };
    for (const auto &c : cases) {
        const QString stored = StoredPath::toStored(root, QString::fromUtf8(c.path));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.path;
        const bool inside = QString::fromUtf8(c.stored) != QString::fromUtf8(c.path);
        EXPECT_EQ(StoredPath::isRelative(stored), inside) << c.path;
        if (inside)
            EXPECT_EQ(StoredPath::toAbsolute(root, stored), QDir::cleanPath(QString::fromUtf8(c.path))) << c.path;
        else
            EXPECT_EQ(StoredPath::toAbsolute(root, stored), stored) << c.path;
    }
    // The same stored path under a vault that moved names the file at the new place.
    EXPECT_EQ(
        StoredPath::toAbsolute(QStringLiteral("/media/disk/Vault"), QStringLiteral("_BillingDocs/2024-03-05/x.pdf")),
        QStringLiteral("/media/disk/Vault/_BillingDocs/2024-03-05/x.pdf"));
    // Without a root (an in-memory database) nothing is changed.
    EXPECT_EQ(StoredPath::toStored(QString(), QStringLiteral("/a/b.pdf")), QStringLiteral("/a/b.pdf"));
    EXPECT_EQ(StoredPath::toAbsolute(QString(), QStringLiteral("a/b.pdf")), QStringLiteral("a/b.pdf"));
}

TEST(StoredPathTest, AVaultReachedThroughALinkStoresItsFilesRelative)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/_BillingDocs")));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(real, link));
    // The root as the program names it is the link; a file named by its real place is inside.
    EXPECT_EQ(
        StoredPath::toStored(link, real + QStringLiteral("/_BillingDocs/a.pdf")), QStringLiteral("_BillingDocs/a.pdf"));
    EXPECT_EQ(
        StoredPath::toStored(link, link + QStringLiteral("/_BillingDocs/a.pdf")), QStringLiteral("_BillingDocs/a.pdf"));
}

TEST(StoredPathTest, FindingDetailsCarryTheirFilesInStoredForm)
{
    const QString root = QStringLiteral("/v");
    const QString details = QStringLiteral(
        R"({"reason":"r /v/_BillingDocs/x","relatedFilePaths":["/v/_BillingDocs/2024-01-02/a.pdf","/elsewhere/b.pdf"],)"
        R"("eobFiles":["/v/_BillingDocs/2024-01-02/e.pdf"],"eobFile":"/v/_BillingDocs/2024-01-02/e.pdf",)"
        R"("billFile":"/v/_BillingDocs/2024-01-02/a.pdf","amount":12.5})");
    const QString stored = StoredPath::detailsToStored(root, details);
    EXPECT_EQ(stored,
        QStringLiteral(R"({"reason":"r /v/_BillingDocs/x","relatedFilePaths":["_BillingDocs/2024-01-02/a.pdf",)"
                       R"("/elsewhere/b.pdf"],"eobFiles":["_BillingDocs/2024-01-02/e.pdf"],)"
                       R"("eobFile":"_BillingDocs/2024-01-02/e.pdf","billFile":"_BillingDocs/2024-01-02/a.pdf",)"
                       R"("amount":12.5})"));
    EXPECT_EQ(StoredPath::detailsToAbsolute(QStringLiteral("/w"), stored),
        QStringLiteral(R"({"reason":"r /v/_BillingDocs/x","relatedFilePaths":["/w/_BillingDocs/2024-01-02/a.pdf",)"
                       R"("/elsewhere/b.pdf"],"eobFiles":["/w/_BillingDocs/2024-01-02/e.pdf"],)"
                       R"("eobFile":"/w/_BillingDocs/2024-01-02/e.pdf","billFile":"/w/_BillingDocs/2024-01-02/a.pdf",)"
                       R"("amount":12.5})"));
    // Details without file paths, and text that is no JSON object, are left exactly as they are.
    for (const QString &text : {QStringLiteral("{\"reason\": \"x\",  \"amount\": 1.0}"),
             QStringLiteral("not json relatedFilePaths"), QStringLiteral("[\"relatedFilePaths\"]")})
        EXPECT_EQ(StoredPath::detailsToStored(root, text), text);
}

} // namespace
