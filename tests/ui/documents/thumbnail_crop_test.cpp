// Thumbnails show the top of a document: a portrait page whose only marks are along its top (a
// letterhead) keeps them in the file card, the list row, the batch stack, the upload panel's tile
// and the related-file tile, where a crop from the middle shows a blank white square.
#include "ui/ui_fixture.h"

#include "ui/documents/file_card.h"
#include "ui/documents/file_list_row.h"
#include "ui/documents/item_paint_kit.h"
#include "ui/documents/thumbnail_crop.h"
#include "ui/documents/thumbnail_loader.h"
#include "ui/intake/upload_summary_panel.h"
#include "ui/viewer/file_preview_thumbnail.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

constexpr int kPageWidth = 800;
constexpr int kPageHeight = 1600;
// The letterhead: a dark band between these lines of the page, nothing below it.
constexpr int kBandTop = 60;
constexpr int kBandBottom = 220;

QImage portraitPage()
{
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.fillRect(QRect(60, kBandTop, kPageWidth - 120, kBandBottom - kBandTop), QColor(20, 30, 60));
    return page;
}

/// How many pixels of the area are dark (the band), in the image's own pixels.
int darkPixels(const QImage &image, const QRectF &area)
{
    const QRect r = area.toAlignedRect() & image.rect();
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    return dark;
}

QRectF topPart(const QRectF &r, double share)
{
    return {r.left(), r.top(), r.width(), r.height() * share};
}

QRectF bottomPart(const QRectF &r, double share)
{
    return {r.left(), r.bottom() - r.height() * share, r.width(), r.height() * share};
}

FileItem item(const QString &type, std::optional<QStringList> members = std::nullopt)
{
    return FileItem(FileItem::Fields {
        .id = QStringLiteral("1"),
        .name = QStringLiteral("statement.png"),
        .type = type,
        .path = QStringLiteral("/vault/statement.png"),
        .serviceDate = QDate(2024, 3, 1),
        .uploadDate = QDateTime(QDate(2024, 3, 1), QTime(10, 0)),
        .views = 0,
        .rawText = std::nullopt,
        .parsed = std::nullopt,
        .batchId = members ? std::optional<QString>(QStringLiteral("b1")) : std::nullopt,
        .batchFileIds = members,
    });
}

QImage canvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    return image;
}

TEST(ThumbnailCropTest, CoversTheFrameKeepingThePageTopAndTheMiddleAcross)
{
    struct Case {
        QSizeF image;
        QSizeF frame;
        QRectF expected;
    };
    for (const Case &c : {
             // Portrait page in a square and in a wide card: the top of the page.
             Case {{800, 1600}, {100, 100}, {0, 0, 800, 800}},
             Case {{800, 1600}, {300, 200}, {0, 0, 800, 800.0 * 2 / 3}},
             // Landscape picture in a square: the middle across, full height.
             Case {{1600, 1200}, {100, 100}, {200, 0, 1200, 1200}},
             // Same shape: all of it.
             Case {{400, 300}, {80, 60}, {0, 0, 400, 300}},
             // Nothing to show.
             Case {{0, 0}, {80, 60}, {}},
             Case {{400, 300}, {0, 60}, {}},
         }) {
        const QRectF got = ThumbnailCrop::sourceRect(c.image, c.frame);
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-6) << c.image.width() << "x" << c.image.height();
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-6);
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-6);
        EXPECT_NEAR(got.height(), c.expected.height(), 1e-6);
    }
}

TEST(ThumbnailCropTest, CardRowAndBatchStackShowTheLetterheadOfAPortraitPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(portraitPage().save(path));
    // As the loader hands them to the views.
    const QImage cardPicture = ThumbnailLoader::decodeScaled(path, ThumbnailLoader::kCardSize);
    const QImage rowPicture = ThumbnailLoader::decodeScaled(path, ThumbnailLoader::kRowSize);
    ASSERT_FALSE(cardPicture.isNull());
    ItemPaintState state;
    state.now = QDateTime(QDate(2024, 3, 14), QTime(15, 0));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        state.dark = dark;
        {
            const QRectF cell(0, 0, 340, 453);
            QImage image = canvas(cell.size().toSize());
            QPainter p(&image);
            const FileItem single = item(QStringLiteral("image"));
            FileCard::paint(
                p, cell, single, {ThumbnailLoader::State::ready, {cardPicture}}, state, FileCard::Part::none);
            p.end();
            const QRectF preview = FileCard::geometry(cell, single, false).preview;
            EXPECT_GT(darkPixels(image, topPart(preview, 0.4)), preview.width() * 10) << "card: letterhead at the top";
            // Inside the card's border and above its body, which are dark in the dark theme.
            EXPECT_EQ(darkPixels(image, bottomPart(preview.adjusted(2, 0, -2, -2), 0.3)), 0)
                << "card: the blank rest of the page below";
        }
        {
            const QRectF cell(0, 0, 700, FileListRow::kHeight + FileListRow::kSpacing);
            QImage image = canvas(cell.size().toSize());
            QPainter p(&image);
            FileListRow::paint(p, cell, item(QStringLiteral("image")), {ThumbnailLoader::State::ready, {rowPicture}},
                state, FileListRow::Part::none);
            p.end();
            const QRectF thumb = FileListRow::geometry(cell).thumbnail;
            EXPECT_GT(darkPixels(image, topPart(thumb, 0.35)), 20) << "row";
            EXPECT_EQ(darkPixels(image, bottomPart(thumb, 0.3).adjusted(4, 0, -4, -4)), 0) << "row";
        }
        {
            const QRectF cell(0, 0, 340, 453);
            QImage image = canvas(cell.size().toSize());
            QPainter p(&image);
            const FileItem batch
                = item(QStringLiteral("batch"), QStringList {QStringLiteral("2"), QStringLiteral("3")});
            FileCard::paint(p, cell, batch, {ThumbnailLoader::State::ready, {cardPicture, cardPicture}}, state,
                FileCard::Part::none);
            p.end();
            const QRectF preview = FileCard::geometry(cell, batch, false).preview;
            EXPECT_GT(darkPixels(image, topPart(preview, 0.4)), preview.width() * 6) << "batch stack";
        }
    }
}

TEST(ThumbnailCropTest, UploadPanelAndRelatedFileTilesShowTheTopOfThePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(portraitPage().save(path));

    const QImage preview = UploadSummaryPanel::makePreview(path);
    ASSERT_EQ(preview.size(), QSize(UploadSummaryPanel::kPreviewSize, UploadSummaryPanel::kPreviewSize));
    const QRectF whole(QPointF(0, 0), QSizeF(preview.size()));
    EXPECT_GT(darkPixels(preview, topPart(whole, 0.3)), 100) << "upload panel tile";
    EXPECT_EQ(darkPixels(preview, bottomPart(whole, 0.5)), 0) << "upload panel tile";

    FilePreviewThumbnail tile(path, QColor(0x6B, 0xA7, 0xF2));
    QSignalSpy loaded(&tile, &FilePreviewThumbnail::loaded);
    tile.show();
    ASSERT_TRUE(loaded.wait(5000));
    const QImage shown = tile.grab().toImage();
    const QRectF inner = QRectF(QPointF(0, 0), QSizeF(shown.size())).adjusted(8, 8, -8, -8);
    EXPECT_GT(darkPixels(shown, topPart(inner, 0.3)), 100) << "related-file tile";
    EXPECT_EQ(darkPixels(shown, bottomPart(inner, 0.5)), 0) << "related-file tile";
}

} // namespace
