#include "ui/home/welcome_card.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "ui/controls/faded_glyph.h"

#include <QLabel>
#include <QVBoxLayout>

WelcomeCard::WelcomeCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("welcomeCard"));
    setProperty("role", QStringLiteral("card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 36, 32, 36);
    column->setSpacing(12);
    column->addWidget(new FadedGlyph(AppIcons::dashboard, 64, this), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Welcome to Tallywick"), this);
    AppFonts::apply(title, AppTypography::title, "title");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *body = new QLabel(this);
    AppFonts::apply(body, AppTypography::body, "body");
    AppFonts::setBodyText(
        body, QStringLiteral("Review your latest billing items and manage your medical expenses."), Qt::AlignHCenter);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(body);
}
