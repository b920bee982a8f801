/*
 * Builds a stack of four pages, found later by object name: "loading" with a spinner, "empty"
 * whose button is forwarded as runAuditRequested, "noMatch", and "list" holding the heading and
 * the FlagListView. showPage rewrites the heading's count on every call and switches pages by
 * name. When it switches, it also gives every page but the shown one an Ignored vertical policy,
 * so only the shown page sets the stack's height. currentPage reads the name back.
 */
#include "ui/findings/flag_list_states.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "ui/controls/circular_progress.h"
#include "ui/findings/flag_list_view.h"
#include "ui/findings/flag_type_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr QRgb kGreen = 0xFF4CAF50;
}

// The hooks are moved into the list view, which hands them to each card it makes.
FlagListStates::FlagListStates(FlagCardHooks hooks, QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("flagListStates"));

    auto *loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("loading"));
    auto *loadingColumn = new QVBoxLayout(loading);
    // Stretches of 1 above and 2 below place the spinner about a third of the way down; the empty
    // and no-match pages use the same split.
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new CircularProgress(loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(2);
    addWidget(loading);
    addWidget(buildEmptyPage());
    addWidget(buildNoMatchPage());

    auto *listPage = new QWidget(this);
    listPage->setObjectName(QStringLiteral("list"));
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    m_heading = new QLabel(listPage);
    m_heading->setObjectName(QStringLiteral("detectedIssuesHeading"));
    AppFonts::apply(m_heading, AppTypography::body, "title");
    m_heading->setFont(AppFonts::font(AppTypography::body, 17, QFont::Bold));
    // Ignored horizontally, so a long heading is cut rather than widening the page.
    m_heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    listColumn->addWidget(m_heading);
    m_list = new FlagListView(std::move(hooks), listPage);
    listColumn->addWidget(m_list);
    listColumn->addStretch(1);
    addWidget(listPage);
}

QWidget *FlagListStates::buildEmptyPage()
{
    auto *empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("empty"));
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(10);
    column->addStretch(1);
    auto *shield = new QLabel(empty);
    // The pixmap is drawn at this widget's pixel ratio as it is when the page is built.
    shield->setPixmap(AppIcons::pixmap(AppIcons::verifiedUser, QColor(kGreen), 72, devicePixelRatioF()));
    shield->setAlignment(Qt::AlignCenter);
    column->addWidget(shield);
    auto *allClear = new QLabel(QStringLiteral("All Clear!"), empty);
    AppFonts::apply(allClear, AppTypography::body, "title");
    allClear->setFont(AppFonts::font(AppTypography::body, 22, QFont::Bold));
    allClear->setAlignment(Qt::AlignCenter);
    column->addWidget(allClear);
    auto *text = new QLabel(QStringLiteral("No findings in your latest audit.\nEverything looks right."), empty);
    AppFonts::apply(text, AppTypography::body, "muted");
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *again = new QPushButton(
        AppIcons::icon(AppIcons::analytics, Qt::white, 20), QStringLiteral("Run Another Audit"), empty);
    again->setObjectName(QStringLiteral("runAnotherAudit"));
    again->setProperty("variant", QStringLiteral("filled"));
    again->setCursor(Qt::PointingHandCursor);
    again->setAutoDefault(true);
    // Signal to signal: the stack only passes the click on.
    connect(again, &QPushButton::clicked, this, &FlagListStates::runAuditRequested);
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return empty;
}

QWidget *FlagListStates::buildNoMatchPage()
{
    auto *noMatch = new QWidget(this);
    noMatch->setObjectName(QStringLiteral("noMatch"));
    auto *column = new QVBoxLayout(noMatch);
    column->addStretch(1);
    auto *off = new QLabel(noMatch);
    off->setPixmap(
        AppIcons::pixmap(FlagGlyphs::searchOff, AppTheme::faded(AppTheme::isDark()), 56, devicePixelRatioF()));
    off->setAlignment(Qt::AlignCenter);
    column->addWidget(off);
    auto *text = new QLabel(QStringLiteral("No findings match your search"), noMatch);
    AppFonts::apply(text, AppTypography::body, "muted");
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(2);
    return noMatch;
}

void FlagListStates::showPage(const QString &name, qsizetype listed)
{
    // The count is refreshed even when the page does not change.
    m_heading->setText(QStringLiteral("Findings (") + QString::number(listed) + QLatin1Char(')'));
    // Returns early when the named page is already shown and claims its height, so repeated calls
    // only update the heading.
    if (currentWidget()->objectName() == name && currentWidget()->sizePolicy().verticalPolicy() != QSizePolicy::Ignored)
        return;
    // A name no page has makes every page Ignored and leaves the current page where it was.
    for (int i = 0; i < count(); ++i) {
        QWidget *page = widget(i);
        const bool current = page->objectName() == name;
        // A page behind the current one asks for no height.
        page->setSizePolicy(QSizePolicy::Preferred, current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        if (current)
            setCurrentWidget(page);
    }
    // The policies changed, so the parent layout is asked to measure the stack again.
    updateGeometry();
}

QString FlagListStates::currentPage() const
{
    return currentWidget()->objectName();
}
