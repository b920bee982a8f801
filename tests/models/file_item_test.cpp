#include "models/file_item.h"

#include <gtest/gtest.h>

namespace {

// A document with every common field set, so a copy can be checked field by field against it.
FileItem document()
{
    FileItem::Fields f;
    f.id = QStringLiteral("42");
    f.name = QStringLiteral("scan_v2.pdf");
    f.type = QStringLiteral("pdf");
    f.path = QStringLiteral("/vault/_BillingDocs/2024-03-15/scan_v2.pdf");
    f.serviceDate = QDate(2024, 3, 15);
    f.uploadDate = QDateTime(QDate(2024, 4, 1), QTime(9, 30));
    f.views = 3;
    f.rawText = QStringLiteral("PROVIDER: Springfield Clinic");
    f.batchId = QStringLiteral("b-1");
    return FileItem(f);
}

TEST(FileItemKind, ByExtension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Report.PDF", "pdf"},
        {"scan.pdf", "pdf"},
        {"photo.jpeg", "image"},
        {"photo.JPG", "image"},
        {"page.png", "image"},
        {"fax.tiff", "image"},
        {"fax.TIF", "image"},
        {"old.bmp", "image"},
        {"notes.docx", "other"},
        {"README", "other"},
        {"archive.pdf.zip", "other"},
        {"scan.", "other"},
        {".pdf", "pdf"},
        {"my.scan.png", "image"},
    };
    // The extension after the last dot decides, whatever its case. A name with no extension, an
    // empty one or an unknown one such as zip is other, while .pdf alone is still a pdf.
    for (const auto &[name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileItem::kindForFileName(QString::fromLatin1(name)), QString::fromLatin1(kind));
    }
}

TEST(FileItemDerived, IsBatchNeedsKindAndMembers)
{
    struct Case {
        const char *type;
        std::optional<QStringList> members;
        bool isBatch;
    };
    const Case cases[] = {
        {"batch", QStringList {QStringLiteral("1"), QStringLiteral("2")}, true},
        {"batch", std::nullopt, false},
        {"batch", QStringList {}, false},
        {"pdf", QStringList {QStringLiteral("1")}, false},
    };
    // Being a batch needs both the batch type and at least one member id; an absent list and an
    // empty one both fail.
    for (const Case &c : cases) {
        FileItem::Fields f;
        f.type = QString::fromLatin1(c.type);
        f.batchFileIds = c.members;
        EXPECT_EQ(FileItem(f).isBatch(), c.isBatch) << c.type;
    }
}

TEST(FileItemDerived, HasOcrTextNeedsNonEmptyText)
{
    FileItem::Fields f;
    EXPECT_FALSE(FileItem(f).hasOcrText());
    f.rawText = QString();
    EXPECT_FALSE(FileItem(f).hasOcrText());
    // A single space is enough: only empty text counts as having none, blank text does not.
    f.rawText = QStringLiteral(" ");
    EXPECT_TRUE(FileItem(f).hasOcrText());
}

TEST(FileItemCopy, ReplacesOnlyGivenFields)
{
    const FileItem item = document();
    ParsedFields::Fields pf;
    pf.provider = QStringLiteral("Springfield Clinic");
    // The braced changes give, in order, the id, the parsed fields, the raw text and the service
    // date.
    const FileItem copy
        = item.copyWith({QStringLiteral("7"), ParsedFields(pf), QStringLiteral("new text"), QDate(2024, 3, 2)});
    EXPECT_EQ(copy.id(), QStringLiteral("7"));
    EXPECT_EQ(copy.parsed(), ParsedFields(pf));
    EXPECT_EQ(copy.rawText(), QStringLiteral("new text"));
    EXPECT_EQ(copy.serviceDate(), QDate(2024, 3, 2));
    EXPECT_EQ(copy.name(), item.name());
    EXPECT_EQ(copy.path(), item.path());
    EXPECT_EQ(copy.uploadDate(), item.uploadDate());
    EXPECT_EQ(copy.views(), item.views());
    EXPECT_EQ(copy.batchId(), item.batchId());

    // Giving nothing cannot clear a field.
    EXPECT_EQ(item.copyWith({}), item);
    // An empty change set leaves the copied parsed fields in place rather than clearing them.
    EXPECT_EQ(copy.copyWith({}).parsed(), ParsedFields(pf));
}

TEST(FileItemNames, FromStoredPath)
{
    const std::pair<const char *, const char *> cases[] = {
        {"C:\\Users\\ann\\Documents\\Tallywick\\_BillingDocs\\2024-03-15\\scan_v2.pdf", "scan_v2.pdf"},
        {"/home/ann/Documents/Tallywick/_BillingDocs/2024-03-15/scan_v2.pdf", "scan_v2.pdf"},
        {"/home/ann/odd\\name.pdf", "name.pdf"},
        {"scan.pdf", "scan.pdf"},
        {"batch://1b4e28ba-2fa1-4d3b-883f-0016d3cca427", "1b4e28ba-2fa1-4d3b-883f-0016d3cca427"},
    };
    // The name is whatever follows the last slash or backslash, so a backslash inside a path
    // written with forward slashes also splits it; batch paths give their id.
    for (const auto &[path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(FileItem::nameFromStoredPath(QString::fromLatin1(path)), QString::fromLatin1(name));
    }
}

TEST(FileItemNames, BatchPaths)
{
    const QString path = FileItem::batchPathFor(QStringLiteral("abc"));
    EXPECT_EQ(path, QStringLiteral("batch://abc"));
    EXPECT_TRUE(FileItem::isBatchPath(path));
    EXPECT_FALSE(FileItem::isBatchPath(QStringLiteral("/vault/batch.pdf")));
}

} // namespace
