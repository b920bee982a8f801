/*
 * Shows the files of a preview as a scrolling row of square buttons, each painting its file's
 * state from the shared PreviewPageLoader on every repaint. The strip makes one button per file
 * when built and never adds or removes any, so a button's index is its file's index in the loader.
 * A click emits thumbnailActivated with that index. The loader's pageChanged repaints just the
 * affected button. setCurrentIndex moves the outline from the old button to the new one and
 * scrolls the new one into view.
 */
#include "ui/viewer/preview_thumbnail_strip.h"

#include "design_system/app_icons.h"
#include "design_system/app_spacing_tokens.h"
#include "design_system/app_theme.h"
#include "ui/documents/thumbnail_crop.h"
#include "ui/viewer/preview_page_loader.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {
class ThumbnailButton : public QAbstractButton {
public:
    // Holds the loader by reference, so the loader must outlive the button; the index is fixed for
    // the button's life.
    ThumbnailButton(PreviewPageLoader &loader, int index, QWidget *parent)
        : QAbstractButton(parent), m_loader(loader), m_index(index)
    {
        // The 3 px margin on each side leaves room for the current and focus outlines, which are
        // drawn 1 px outside the tile.
        setFixedSize(PreviewThumbnailStrip::kSide + 6, PreviewThumbnailStrip::kSide + 6);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("thumbnail_%1").arg(index));
        // The spoken position is one-based: index 0 of 5 reads as "file 1 of 5".
        setAccessibleName(
            QStringLiteral("Show file %1 of %2: %3").arg(index + 1).arg(loader.count()).arg(loader.label(index)));
    }
    void setCurrent(bool current)
    {
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = AppTheme::isDark();
        // The tile is the button rect less 3 px on each side, so with kSide 48 the button is 54 px
        // and the tile is 48 px.
        const QRectF tile = QRectF(rect()).adjusted(3, 3, -3, -3);
        QPainterPath clip;
        clip.addRoundedRect(tile, AppSpacing::radiusSmall, AppSpacing::radiusSmall);
        // Clipping to the rounded tile gives the picture rounded corners; restore drops the clip
        // before the outlines, which would otherwise be cut off.
        p.save();
        p.setClipPath(clip);
        p.fillRect(tile,
            AppTheme::colour(dark ? AppPalette::surfaceBlack : AppPalette::withOpacity(AppPalette::warmGrey, 0.18)));
        switch (m_loader.state(m_index)) {
        case PreviewPageLoader::State::ready:
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Which part of the thumbnail fills the tile is left to ThumbnailCrop::sourceRect.
            p.drawImage(tile, m_loader.thumbnail(m_index),
                ThumbnailCrop::sourceRect(QSizeF(m_loader.thumbnail(m_index).size()), tile.size()));
            break;
        case PreviewPageLoader::State::failed:
            AppIcons::paint(p, AppIcons::brokenImage, tile, AppTheme::colour(AppPalette::warmGrey), 24);
            break;
        // A file still being prepared shows only the faint background fill.
        case PreviewPageLoader::State::pending:
            break;
        }
        p.restore();
        p.setPen(QPen(AppTheme::colour(dark ? AppPalette::withOpacity(AppPalette::white, 0.12)
                                            : AppPalette::withOpacity(AppPalette::darkGrey, 0.18)),
            1));
        // Insetting by half a pixel puts the 1 px pen on whole pixels.
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), AppSpacing::radiusSmall, AppSpacing::radiusSmall);
        const QColor accent = AppTheme::colour(dark ? AppPalette::lightBlue : AppPalette::navy);
        // The solid outline of the current file wins over the dashed focus outline, so a focused
        // current button shows only the solid one.
        if (m_current) {
            p.setPen(QPen(accent, 2.5));
            p.drawRoundedRect(tile.adjusted(-1, -1, 1, 1), AppSpacing::radiusSmall + 1, AppSpacing::radiusSmall + 1);
        } else if (hasFocus()) {
            p.setPen(QPen(accent, 1.5, Qt::DashLine));
            p.drawRoundedRect(tile.adjusted(-1, -1, 1, 1), AppSpacing::radiusSmall + 1, AppSpacing::radiusSmall + 1);
        }
    }

private:
    PreviewPageLoader &m_loader;
    int m_index;
    bool m_current = false;
};
} // namespace

PreviewThumbnailStrip::PreviewThumbnailStrip(PreviewPageLoader &loader, QWidget *parent)
    : QScrollArea(parent), m_loader(loader)
{
    setObjectName(QStringLiteral("thumbnailStrip"));
    setAccessibleName(QStringLiteral("Files"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable, and the row is sized to its content before being set, so a row wider than the
    // strip keeps its width and scrolls sideways.
    setWidgetResizable(false);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("thumbnailRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(AppSpacing::gap4);
    for (int i = 0; i < loader.count(); ++i) {
        auto *button = new ThumbnailButton(loader, i, row);
        // The index is captured by value, so each button reports its own file.
        connect(button, &QAbstractButton::clicked, this, [this, i] { Q_EMIT thumbnailActivated(i); });
        layout->addWidget(button);
        m_buttons.push_back(button);
    }
    row->adjustSize();
    setWidget(row);
    // Vertical scrolling is off, so the strip's height is fixed to the row's height plus 12 px.
    setFixedHeight(row->sizeHint().height() + 12);
    connect(&loader, &PreviewPageLoader::pageChanged, this, &PreviewThumbnailStrip::refresh);
    // Outlines the first file. With no files nothing is outlined, because button(0) returns null.
    setCurrentIndex(0);
}

QAbstractButton *PreviewThumbnailStrip::button(int index) const
{
    // Answers null for any index outside 0..count-1, which lets the callers below accept bad
    // indexes without checking.
    return index >= 0 && index < static_cast<int>(m_buttons.size()) ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

void PreviewThumbnailStrip::refresh(int index)
{
    if (QAbstractButton *b = button(index))
        b->update();
}

// m_current takes the new index even when it is out of range; the next call then simply finds no
// old button to clear.
void PreviewThumbnailStrip::setCurrentIndex(int index)
{
    if (auto *old = static_cast<ThumbnailButton *>(button(m_current)))
        old->setCurrent(false);
    m_current = index;
    if (auto *now = static_cast<ThumbnailButton *>(button(index))) {
        now->setCurrent(true);
        // Scrolls only as far as needed to show the button with 8 px to spare horizontally.
        ensureWidgetVisible(now, 8, 0);
    }
}
