/*
 * Builds a fixed, vertically centred column for a file that cannot be shown: a broken-image icon
 * in the error colour, the title "Failed to load image" and the file's path in a two-line label
 * that elides on the right. Only the path changes after construction, and setPath() and path()
 * both go through the label's full text, so path() gives back the whole path rather than the
 * elided text on screen.
 */
#include "ui/viewer/preview_failure_page.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_spacing_tokens.h"
#include "design_system/app_theme.h"
#include "ui/controls/eliding_label.h"

#include <QLabel>
#include <QVBoxLayout>

PreviewFailurePage::PreviewFailurePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previewFailurePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(AppSpacing::gap12);
    // The equal stretches above and below the three widgets keep them centred vertically at any
    // page height.
    column->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(AppIcons::brokenImage, AppTheme::colour(AppPalette::errorRed), 64, 2.0));
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(QStringLiteral("Broken image"));
    column->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Failed to load image"), this);
    title->setObjectName(QStringLiteral("failedToLoadLabel"));
    AppFonts::apply(title, AppTypography::body, "body");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_path = new ElidingLabel(QString(), 2, Qt::ElideRight, this);
    m_path->setObjectName(QStringLiteral("failedPathLabel"));
    AppFonts::apply(m_path, AppTypography::label, "faint");
    m_path->setAlignment(Qt::AlignCenter);
    column->addWidget(m_path);
    column->addStretch(1);
}

void PreviewFailurePage::setPath(const QString &path)
{
    m_path->setFullText(path);
}

QString PreviewFailurePage::path() const
{
    return m_path->fullText();
}
