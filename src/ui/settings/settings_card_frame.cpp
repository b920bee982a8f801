/*
 * Builds the shared frame of a settings card. It sets the object name, the card role, a 760-pixel
 * width cap and the accessible name on the card, then adds a vertical column whose first row is
 * the icon beside the title. build returns the column and the theme colours by value so the caller
 * keeps filling that same column, and explanation makes muted paragraphs that are not yet placed.
 */
#include "ui/settings/settings_card_frame.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsCardFrame SettingsCardFrame::build(
    QFrame *card, const QString &objectName, const QString &title, AppIcons::Glyph icon, bool isDarkMode)
{
    card->setObjectName(objectName);
    card->setProperty("role", QStringLiteral("card"));
    card->setMaximumWidth(760);
    card->setAccessibleName(title);

    SettingsCardFrame frame;
    frame.text = isDarkMode ? QColor(Qt::white) : QColor(0, 0, 0, 222);
    frame.muted = isDarkMode ? QColor(255, 255, 255, 160) : QColor(0, 0, 0, 150);
    frame.primary = AppTheme::colour(isDarkMode ? AppPalette::lightBlue : AppPalette::navy);

    // The layout is installed on the card, which owns it; the pointer returned in frame stays
    // valid while the card lives.
    frame.column = new QVBoxLayout(card);
    frame.column->setContentsMargins(24, 20, 24, 22);
    frame.column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *iconLabel = new QLabel(card);
    iconLabel->setPixmap(AppIcons::pixmap(icon, frame.primary, 24, 2.0));
    iconLabel->setFixedSize(24, 24);
    head->addWidget(iconLabel);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setFont(AppFonts::font(AppTypography::title));
    titleLabel->setStyleSheet(QStringLiteral("color:%1;").arg(frame.text.name(QColor::HexArgb)));
    head->addWidget(titleLabel, 1);
    frame.column->addLayout(head);
    return frame;
}

QLabel *SettingsCardFrame::explanation(const QString &text, QWidget *parent) const
{
    // The label is parented but not laid out; the caller must add it to a layout to place it.
    auto *label = new QLabel(text, parent);
    label->setFont(AppFonts::font(AppTypography::body));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(muted.name(QColor::HexArgb)));
    label->setWordWrap(true);
    return label;
}
