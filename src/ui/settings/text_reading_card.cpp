#include "ui/settings/text_reading_card.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/toggle_switch.h"
#include "ui/shell/app_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TextReadingCard::TextReadingCard(const AppContext &context, bool isDarkMode, QWidget *parent)
    : QFrame(parent), m_prefs(context.prefs())
{
    setObjectName(QStringLiteral("settingsTextReadingCard"));
    setProperty("role", QStringLiteral("card"));
    setMaximumWidth(760);
    setAccessibleName(QStringLiteral("Reading Documents"));
    const QColor text = isDarkMode ? QColor(Qt::white) : QColor(0, 0, 0, 222);
    const QColor muted = isDarkMode ? QColor(255, 255, 255, 160) : QColor(0, 0, 0, 150);
    const QColor primary = AppTheme::colour(isDarkMode ? AppPalette::lightBlue : AppPalette::navy);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(AppIcons::description, primary, 24, 2.0));
    icon->setFixedSize(24, 24);
    head->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Reading Documents"), this);
    title->setFont(AppFonts::font(AppTypography::title));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(text.name(QColor::HexArgb)));
    head->addWidget(title, 1);
    column->addLayout(head);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *label = new QLabel(QStringLiteral("Always use OCR"), this);
    label->setFont(AppFonts::font(AppTypography::body, 14, 600));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(text.name(QColor::HexArgb)));
    auto *about = new QLabel(QStringLiteral("PDFs made on a computer carry their text, which is read exactly and at "
                                            "once. Turn this on to recognise every page from its image instead."),
        this);
    about->setFont(AppFonts::font(AppTypography::body));
    about->setStyleSheet(QStringLiteral("color:%1;").arg(muted.name(QColor::HexArgb)));
    about->setWordWrap(true);
    texts->addWidget(label);
    texts->addWidget(about);
    row->addLayout(texts, 1);

    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("alwaysUseOcrSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Always use OCR"));
    m_switch->setAccessibleDescription(about->text());
    m_switch->setChecked(m_prefs.getAlwaysUseOcr());
    label->setBuddy(m_switch);
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) { m_prefs.setAlwaysUseOcr(on); });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(row);
}
