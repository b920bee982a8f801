/*
 * Shows a clickable 100x100 tile for one file. The constructor starts decode on a worker thread.
 * The continuation then runs on the tile's thread, stores the resulting state and image, repaints
 * and emits loaded. decode reports whether the file is missing, cannot be decoded or gave an image
 * scaled down to cover the tile. paintEvent draws the cropped image or a grey placeholder glyph
 * inside a rounded clip. Hover or focus adds an accent veil, a zoom glyph and a glow.
 */
#include "ui/viewer/file_preview_thumbnail.h"

#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/enter_activates_buttons.h"
#include "ui/documents/thumbnail_crop.h"
#include "ui/findings/flag_type_style.h"

#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Carries the worker's result back to the GUI thread as one value.
struct Decoded {
    FilePreviewThumbnail::State state;
    QImage image;
};

// A path that is not a regular file is missing, and a null read is undecodable. side is measured
// in device pixels.
Decoded decode(const QString &path, int side)
{
    if (!QFileInfo(path).isFile())
        return {FilePreviewThumbnail::State::missing, {}};
    QImageReader reader(path);
    // Auto-transform applies the image's stored orientation, so rotated photos appear upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // When the reader cannot tell the size in advance, the image is decoded at full size.
    if (size.isValid()) {
        // Cover the tile: scale the shorter side to it.
        const QSize scaled = size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {FilePreviewThumbnail::State::undecodable, {}};
    return {FilePreviewThumbnail::State::image, std::move(image)};
}
} // namespace

FilePreviewThumbnail::FilePreviewThumbnail(const QString &path, const QColor &accent, QWidget *parent)
    : QAbstractButton(parent), m_path(path), m_accent(accent)
{
    setFixedSize(100, 100);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    EnterActivatesButtons::install(this);
    setAccessibleName(QStringLiteral("Related file ") + QFileInfo(path).fileName());
    setToolTip(path);
    // Decodes at device resolution: at a pixel ratio of 2, side is 200.
    const int side = int(100 * devicePixelRatioF());
    // The QPointer check skips the update when the tile has already been destroyed by the time the
    // decode finishes.
    QPointer<FilePreviewThumbnail> self = this;
    QtConcurrent::run([path, side] { return decode(path, side); }).then(this, [self](Decoded decoded) {
        if (!self)
            return;
        self->m_state = decoded.state;
        self->m_image = std::move(decoded.image);
        self->update();
        Q_EMIT self->loaded();
    });
}

void FilePreviewThumbnail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Focus counts as hover, so keyboard users get the same highlight.
    const bool hovered = underMouse() || hasFocus();
    const bool dark = AppTheme::isDark();
    // Hovered tiles grow slightly.
    QRectF tile = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (hovered)
        tile.adjust(-3, -3, 3, 3);
    QPainterPath clip;
    clip.addRoundedRect(tile, 8, 8);
    p.save();
    p.setClipPath(clip);
    if (m_state == State::image) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // ThumbnailCrop::sourceRect chooses which part of the image fills the tile.
        p.drawImage(tile, m_image, ThumbnailCrop::sourceRect(QSizeF(m_image.size()), tile.size()));
    } else {
        p.fillRect(tile, QColor(dark ? 0xFF424242 : 0xFFE0E0E0));
        // Undecodable files get the broken-image glyph. Missing files get the hidden-image glyph,
        // and so do tiles still pending.
        const auto glyph = m_state == State::undecodable ? FlagGlyphs::brokenImage : FlagGlyphs::hideImage;
        AppIcons::paint(p, glyph, tile, QColor(dark ? 0xFF9E9E9E : 0xFF757575), 32);
    }
    // The veil is drawn inside the clip, so it follows the rounded corners.
    if (hovered) {
        QColor veil = m_accent;
        veil.setAlphaF(0.3);
        p.fillRect(tile, veil);
        AppIcons::paint(p, FlagGlyphs::zoomIn, tile, Qt::white, 32);
    }
    // Restoring removes the clip, so the glow below can extend past the tile edge.
    p.restore();
    if (hovered) {
        QColor glow = m_accent;
        glow.setAlphaF(0.35);
        p.setPen(QPen(glow, 5));
        // A wide translucent outline forms the glow, then a 2-pixel accent border is drawn on the
        // tile edge.
        p.drawRoundedRect(tile.adjusted(-1, -1, 1, 1), 9, 9);
        p.setPen(QPen(m_accent, 2));
        p.drawRoundedRect(tile, 8, 8);
    }
}
