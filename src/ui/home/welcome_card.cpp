/*
 * Builds the dashboard's greeting as one card-styled band, with a faded glyph centred on the left
 * and, beside it, a column holding a title and a one-line explanation that wraps. The frame owns
 * every widget, so nothing needs freeing.
 */
#include "ui/home/welcome_card.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "ui/controls/faded_glyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WelcomeCard::WelcomeCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("welcomeCard"));
    setProperty("role", QStringLiteral("card"));
    // One short band: the page's room belongs to the findings and the next step, not to a greeting.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(14);
    row->addWidget(new FadedGlyph(AppIcons::dashboard, 32, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Welcome to Tallywick"), this);
    AppFonts::apply(title, AppTypography::title, "title");
    texts->addWidget(title);
    auto *body = new QLabel(
        QStringLiteral("Check your medical bills against your insurer's EOBs, on this computer only."), this);
    AppFonts::apply(body, AppTypography::body, "muted");
    body->setWordWrap(true);
    texts->addWidget(body);
    // Stretch 1 gives the text column all the width the glyph leaves, so the body line wraps
    // inside the card instead of widening it.
    row->addLayout(texts, 1);
}
