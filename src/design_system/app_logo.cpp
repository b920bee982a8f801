/*
 * Loads the shipped logo images through AssetDirectory. mark() recolours the one-colour mark to
 * any colour at a given device pixel ratio. applicationIcon() gathers every icon size it finds
 * into one QIcon.
 */
#include "design_system/app_logo.h"

#include "platform/asset_directory.h"

#include <QImage>
#include <QPainter>

QPixmap AppLogo::mark(const QColor &colour, int size, qreal devicePixelRatio)
{
    QImage image(AssetDirectory::find(markFile));
    // When the file is not found or cannot be read, the image is null and the caller gets a null
    // pixmap.
    if (image.isNull())
        return {};
    // Size is converted to physical pixels here; for example, size 32 at ratio 1.5 gives 48
    // pixels.
    const int pixels = qRound(size * devicePixelRatio);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                .scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The mark is one colour with see-through cut-outs: keep its shape, take the brand colour.
    QPainter p(&image);
    // SourceIn keeps the image's alpha and replaces its colour, so the fill lands only where the
    // mark is opaque.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
    p.end();
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

QIcon AppLogo::applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString file = AssetDirectory::find(QStringLiteral("icons/hicolor/%1x%1/apps/tallywick.png").arg(size));
        // Sizes that are not shipped are skipped, so the icon may hold fewer than eight entries,
        // or none.
        if (!file.isEmpty())
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}
