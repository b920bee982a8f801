/*
 * Adds the related-files navigation bar to the shared preview frame. Unlike the batch dialog, it
 * always builds a bar. With two pages or more, the bar holds icon buttons around a page counter;
 * otherwise it shows a text hint. An empty loading text makes the loading page show the spinner
 * alone. updateNavigation keeps the counter, its accessible name and the button states in step
 * with the current page, and does nothing when only the hint was built.
 */
#include "ui/viewer/file_preview_modal.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_spacing_tokens.h"
#include "design_system/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

// An empty QString for the loading text makes the frame skip the text under the spinner.
FilePreviewModal::FilePreviewModal(const QStringList &paths, const QString &title, QWidget *parent)
    : FilePreviewFrame(paths, title, QString(), QStringLiteral("No files to display"), parent)
{
    setObjectName(QStringLiteral("filePreviewModal"));
}

QWidget *FilePreviewModal::buildNavigationBar()
{
    const bool dark = AppTheme::isDark();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewNavigationBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(AppSpacing::gap16, AppSpacing::gap8, AppSpacing::gap16, AppSpacing::gap12);
    row->setSpacing(AppSpacing::gap16);
    row->addStretch(1);
    // pageCount() is read after counting, so a single PDF with several pages gets buttons rather
    // than the hint.
    if (pageCount() < 2) {
        m_hint = new QLabel(QStringLiteral("Swipe or click to navigate files"), bar);
        m_hint->setObjectName(QStringLiteral("navigationHint"));
        AppFonts::apply(m_hint, AppTypography::label, "muted");
        row->addWidget(m_hint);
    } else {
        // StrongFocus lets Tab reach these auto-raised tool buttons; each uses its accessible name
        // as its tooltip.
        auto makeButton = [&](AppIcons::Glyph glyph, const QString &accessible, const QString &name) {
            auto *b = new QToolButton(bar);
            b->setObjectName(name);
            b->setAccessibleName(accessible);
            b->setToolTip(accessible);
            b->setIcon(AppIcons::icon(glyph, AppTheme::brand(dark), 24));
            b->setIconSize({24, 24});
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setFocusPolicy(Qt::StrongFocus);
            return b;
        };
        m_previousButton
            = makeButton(AppIcons::chevronLeft, QStringLiteral("Previous"), QStringLiteral("previousButton"));
        m_nextButton = makeButton(AppIcons::chevronRight, QStringLiteral("Next"), QStringLiteral("nextButton"));
        // Clicks go through _goToPage, which ignores them while the first page is still loading.
        connect(m_previousButton, &QToolButton::clicked, this, [this] { _goToPage(currentIndex() - 1); });
        connect(m_nextButton, &QToolButton::clicked, this, [this] { _goToPage(currentIndex() + 1); });
        m_counter = new QLabel(bar);
        m_counter->setObjectName(QStringLiteral("pageCounter"));
        AppFonts::apply(m_counter, AppTypography::label, "label");
        m_counter->setAlignment(Qt::AlignCenter);
        m_counter->setMinimumWidth(48);
        row->addWidget(m_previousButton);
        row->addWidget(m_counter);
        row->addWidget(m_nextButton);
    }
    row->addStretch(1);
    return bar;
}

void FilePreviewModal::updateNavigation()
{
    // The hint layout leaves m_counter and both buttons null.
    if (!m_counter)
        return;
    const int index = currentIndex();
    // Index 1 of 4 pages reads "2 / 4"; Previous and Next are disabled at the first and last
    // pages.
    m_counter->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(pageCount()));
    m_counter->setAccessibleName(counterName(index));
    m_previousButton->setEnabled(index > 0);
    m_nextButton->setEnabled(index < pageCount() - 1);
}
