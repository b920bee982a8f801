/*
 * Builds the settings card with a single switch that makes PDF text always be read by recognising
 * the page images rather than from the text a PDF carries. The card's frame, explanation and text
 * colour come from SettingsCardFrame. The switch starts from the stored preference, and every
 * toggle writes straight back through the card's own PrefsService taken from the context.
 */
#include "ui/settings/text_reading_card.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/toggle_switch.h"
#include "ui/settings/settings_card_frame.h"
#include "ui/shell/app_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TextReadingCard::TextReadingCard(const AppContext &context, bool isDarkMode, QWidget *parent)
    : QFrame(parent), m_prefs(context.prefs())
{
    const SettingsCardFrame frame = SettingsCardFrame::build(this, QStringLiteral("settingsTextReadingCard"),
        QStringLiteral("Reading Documents"), AppIcons::description, isDarkMode);
    QVBoxLayout *column = frame.column;
    const QColor text = frame.text;

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *label = new QLabel(QStringLiteral("Always use OCR"), this);
    label->setFont(AppFonts::font(AppTypography::body, 14, 600));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(text.name(QColor::HexArgb)));
    auto *about
        = frame.explanation(QStringLiteral("PDFs made on a computer carry their text, which is read exactly and at "
                                           "once. Turn this on to recognise every page from its image instead."),
            this);
    texts->addWidget(label);
    texts->addWidget(about);
    row->addLayout(texts, 1);

    m_switch = new ToggleSwitch(this);
    m_switch->setObjectName(QStringLiteral("alwaysUseOcrSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Always use OCR"));
    // The screen-reader description repeats the explanation shown beside the switch, so both carry
    // the same text.
    m_switch->setAccessibleDescription(about->text());
    m_switch->setChecked(m_prefs.getAlwaysUseOcr());
    // With the switch as buddy, a shortcut on the label moves focus to the switch.
    label->setBuddy(m_switch);
    // The preference is saved on every toggle, with no apply step; the card reads it only once, at
    // construction.
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) { m_prefs.setAlwaysUseOcr(on); });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(row);
}
