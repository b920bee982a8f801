/*
 * Adds the multi-file navigation bar to the shared preview frame. The frame calls
 * buildNavigationBar once, after the pages are counted. With two pages or more, the bar holds text
 * buttons, a thumbnail strip fed by the frame's loader, and a page counter. The frame then calls
 * updateNavigation on each current-page change, which keeps the counter text, its accessible name,
 * the button states and the strip's highlight in step with currentIndex().
 */
#include "ui/viewer/file_preview_dialog.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_spacing_tokens.h"
#include "design_system/app_theme.h"
#include "ui/viewer/preview_page_loader.h"
#include "ui/viewer/preview_thumbnail_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// Only the loading and empty texts are chosen here; nothing loads until the frame's first show.
FilePreviewDialog::FilePreviewDialog(const QStringList &files, const QString &title, QWidget *parent)
    : FilePreviewFrame(
        files, title, QStringLiteral("Loading images..."), QStringLiteral("No images to display"), parent)
{
    setObjectName(QStringLiteral("filePreviewDialog"));
}

QWidget *FilePreviewDialog::buildNavigationBar()
{
    // With zero or one page, no bar is built and every member stays null; updateNavigation's null
    // check on m_counter relies on this.
    if (pageCount() < 2)
        return nullptr;
    const bool dark = AppTheme::isDark();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewNavigationBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(AppSpacing::gap16, AppSpacing::gap8, AppSpacing::gap16, AppSpacing::gap12);
    row->setSpacing(AppSpacing::gap12);
    // Captures dark by reference so both buttons share one theme colour. setAutoDefault(false)
    // keeps a focused button from becoming the dialog's default button, so Enter does not press
    // it.
    auto makeButton = [&](const QString &text, AppIcons::Glyph glyph, const QString &name) {
        auto *b = new QPushButton(text, bar);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setProperty("variant", QStringLiteral("text"));
        b->setIcon(AppIcons::icon(glyph, AppTheme::colour(AppTheme::tokens(dark).textButtonForeground), 20));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        return b;
    };
    m_previousButton = makeButton(QStringLiteral("Previous"), AppIcons::chevronLeft, QStringLiteral("previousButton"));
    m_nextButton = makeButton(QStringLiteral("Next"), AppIcons::chevronRight, QStringLiteral("nextButton"));
    // RightToLeft places the icon after the text, mirroring the Previous button.
    m_nextButton->setLayoutDirection(Qt::RightToLeft); // chevron after the text
    // _goToPage ignores clicks while the first page is still loading.
    connect(m_previousButton, &QPushButton::clicked, this, [this] { _goToPage(currentIndex() - 1); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { _goToPage(currentIndex() + 1); });

    // loader() is non-null here because the frame creates the loader before it calls this method.
    m_strip = new PreviewThumbnailStrip(*loader(), bar);
    connect(m_strip, &PreviewThumbnailStrip::thumbnailActivated, this, [this](int index) { _goToPage(index); });
    m_counter = new QLabel(bar);
    m_counter->setObjectName(QStringLiteral("pageCounter"));
    AppFonts::apply(m_counter, AppTypography::label, "label");
    m_counter->setMinimumWidth(48);
    m_counter->setAlignment(Qt::AlignCenter);

    row->addWidget(m_previousButton);
    row->addStretch(1);
    row->addWidget(m_strip, 0);
    row->addWidget(m_counter);
    row->addStretch(1);
    row->addWidget(m_nextButton);
    // The strip takes the room the buttons leave, scrolling when the files do not fit.
    m_strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Capping the width at the inner widget's preferred width plus 4 stops the strip from growing
    // past its thumbnails; the two stretches take the spare room instead.
    m_strip->setMaximumWidth(m_strip->widget()->sizeHint().width() + 4);
    return bar;
}

void FilePreviewDialog::updateNavigation()
{
    // Returns early when the bar was skipped because there were fewer than two pages.
    if (!m_counter)
        return;
    const int index = currentIndex();
    // Index 0 of 3 pages reads "1 / 3".
    m_counter->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(pageCount()));
    m_counter->setAccessibleName(counterName(index));
    m_previousButton->setEnabled(index > 0);
    // With 3 pages at index 2, Next is disabled.
    m_nextButton->setEnabled(index < pageCount() - 1);
    // Keeps the strip's highlighted thumbnail on the page being shown.
    m_strip->setCurrentIndex(index);
}
