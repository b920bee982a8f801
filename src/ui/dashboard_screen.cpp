/*
 * Builds the main screen: a sidebar, a one-pixel divider, and a column with the top bar over a
 * content holder, all handed to the toast overlay that fills the widget. Choosing a route replaces
 * the section in the holder with a freshly built one and disposes of the old one, and the top
 * bar's search shows only for "my_items". The constructor shows the dashboard route and resolves
 * the vault root. After the event loop resumes, it initializes the walkthrough and may record it
 * as completed. A profile press toggles the theme.
 */
#include "ui/dashboard_screen.h"

#include "design_system/app_fonts.h"
#include "design_system/app_icons.h"
#include "design_system/app_theme.h"
#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/local_vault_service.h"
#include "services/onboarding_service.h"
#include "services/theme_service.h"
#include "services/walkthrough_controller.h"
#include "ui/app_context.h"
#include "ui/widgets/app_notice.h"
#include "ui/widgets/notification_toast.h"
#include "ui/widgets/settings_content.h"
#include "ui/widgets/sidebar.h"
#include "ui/widgets/topbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
/// A faded glyph drawn at any size (the welcome card's large dashboard icon).
class FadedGlyph : public QWidget {
public:
    FadedGlyph(AppIcons::Glyph glyph, int size, QWidget *parent) : QWidget(parent), m_glyph(glyph), m_size(size)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool dark = AppTheme::isDark();
        AppIcons::paint(p, m_glyph, QRectF(rect()),
                        AppTheme::colour(dark ? AppPalette::withOpacity(AppPalette::white, 0.35)
                                              : AppPalette::withOpacity(AppPalette::navy, 0.35)),
                        m_size);
    }

private:
    AppIcons::Glyph m_glyph;
    int m_size;
};

// Wraps content in a frameless scroll area that sizes the content to its own width and never
// scrolls horizontally.
QScrollArea *scrollable(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}
} // namespace

DashboardScreen::DashboardScreen(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_isDark(context.theme().isDarkMode())
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("dashboardFrame"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The sidebar receives m_currentRoute, which is still "dashboard" here from its member
    // initializer.
    m_sidebar = new Sidebar(m_currentRoute, frame);
    connect(m_sidebar, &Sidebar::routeSelected, this, &DashboardScreen::_handleRouteSelected);
    row->addWidget(m_sidebar);
    auto *separator = new QFrame(frame);
    separator->setProperty("role", QStringLiteral("divider"));
    separator->setFixedWidth(1);
    // Sets max-height to Qt's largest widget size, so a stylesheet height cap cannot stop the
    // divider from spanning the row.
    separator->setStyleSheet(QStringLiteral("max-height:16777215px;"));
    row->addWidget(separator);

    auto *column = new QWidget(frame);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_topBar = new TopBar(context, m_isDark, false, column);
    connect(m_topBar, &TopBar::profilePressed, this, &DashboardScreen::_handleProfilePressed);
    columnLayout->addWidget(m_topBar);
    m_contentHolder = new QWidget(column);
    m_contentHolder->setObjectName(QStringLiteral("dashboardContent"));
    m_contentLayout = new QVBoxLayout(m_contentHolder);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(m_contentHolder, 1);
    row->addWidget(column, 1);

    // The frame goes to the toast overlay, and only the overlay is added to this widget's layout.
    m_overlay = new NotificationToastOverlay(context, frame, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_overlay);

    // Builds the first section through the same path as a sidebar click, so m_section, the sidebar
    // and the top bar agree from the start.
    _handleRouteSelected(QStringLiteral("dashboard"));
    _initializeServices();
    // Queued with a zero delay, so it runs from the event loop after the constructor has returned.
    QTimer::singleShot(0, this, &DashboardScreen::_didChangeDependencies);
}

DashboardScreen::~DashboardScreen() = default;

QLineEdit *DashboardScreen::searchController() const
{
    return m_topBar->searchField();
}

void DashboardScreen::_initializeServices()
{
    // Resolving the root creates the vault folders when they are missing.
    try {
        // A temporary service is built only to call getRootDir. Any exception is logged and the
        // screen still builds.
        LocalVaultService(m_context.prefs()).getRootDir();
    } catch (...) {
        DebugLog::write(QStringLiteral("❌ Error initializing services: ") + exceptionMessage(std::current_exception()));
    }
}

void DashboardScreen::_didChangeDependencies()
{
    auto &walkthrough = m_context.walkthrough();
    walkthrough.initialize();
    auto &onboarding = m_context.onboarding();
    // Marks the walkthrough completed only when the first run is done and the walkthrough is not;
    // any exception from these checks is logged.
    try {
        // No walkthrough is shown: the first visit after the slides records it as done.
        if (!onboarding.isWalkthroughCompleted() && onboarding.isFirstRunCompleted())
            onboarding.setWalkthroughCompleted();
    } catch (...) {
        DebugLog::write(QStringLiteral("❌ Error checking walkthrough: ") + exceptionMessage(std::current_exception()));
    }
}

void DashboardScreen::setDarkMode(bool isDarkMode)
{
    // An unchanged value returns early, so repeated calls do no work.
    if (isDarkMode == m_isDark)
        return;
    m_isDark = isDarkMode;
    m_topBar->setDarkMode(isDarkMode);
    // Only a settings section takes the new brightness. qobject_cast gives null for other sections
    // and when m_section is already gone.
    if (auto *settings = qobject_cast<SettingsScreenContent *>(m_section.data()))
        settings->setDarkMode(isDarkMode);
}

void DashboardScreen::_handleRouteSelected(const QString &route)
{
    m_currentRoute = route;
    m_sidebar->setCurrentRoute(route);
    m_topBar->setShowSearch(route == QLatin1String("my_items"));
    // A route change replaces the section rather than updating it.
    if (m_section) {
        // The old section leaves the layout, is hidden and loses its parent at once, so it
        // disappears now; its deletion waits for the event loop.
        m_contentLayout->removeWidget(m_section);
        m_section->hide();
        m_section->setParent(nullptr);
        m_section->deleteLater();
    }
    m_section = _buildContentForRoute(route);
    m_contentLayout->addWidget(m_section);
    m_section->show();
}

QWidget *DashboardScreen::_buildContentForRoute(const QString &route)
{
    // Any route not matched here, "my_items" included, falls through to the My items heading
    // section.
    if (route == QLatin1String("dashboard"))
        return _buildWelcomeSection();
    if (route == QLatin1String("flags"))
        return _buildSectionWithHeading(QStringLiteral("flags"), QStringLiteral("Flags & Summaries"),
                                        QStringLiteral("Detected issues from your audit runs"));
    // Settings is the only section not wrapped in a scroll area here.
    if (route == QLatin1String("settings"))
        return new SettingsScreenContent(m_context, m_isDark, m_contentHolder);
    return _buildSectionWithHeading(QStringLiteral("my_items"), QStringLiteral("My items"), QString());
}

QWidget *DashboardScreen::_buildWelcomeSection()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(20);
    auto *headline = new QLabel(QStringLiteral("Dashboard"), content);
    headline->setObjectName(QStringLiteral("sectionHeading"));
    AppFonts::apply(headline, AppTypography::headline, "headline");
    column->addWidget(headline);
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("welcomeCard"));
    card->setProperty("role", QStringLiteral("card"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(32, 36, 32, 36);
    cardColumn->setSpacing(12);
    cardColumn->addWidget(new FadedGlyph(AppIcons::dashboard, 64, card), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Welcome to Tallywick"), card);
    AppFonts::apply(title, AppTypography::title, "title");
    title->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(title);
    auto *body = new QLabel(card);
    AppFonts::apply(body, AppTypography::body, "body");
    AppFonts::setBodyText(body, QStringLiteral("Review your latest billing items and manage your medical expenses."),
                          Qt::AlignHCenter);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    cardColumn->addWidget(body);
    column->addWidget(card);
    column->addStretch(1);
    // The object name "dashboard" equals the route key, which currentSection's callers rely on.
    auto *section = scrollable(content, m_contentHolder);
    section->setObjectName(QStringLiteral("dashboard"));
    return section;
}

QWidget *DashboardScreen::_buildSectionWithHeading(const QString &route, const QString &heading, const QString &subtitle)
{
    // The section's body is filled by the views that own it; the heading is its frame.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(6);
    auto *headline = new QLabel(heading, content);
    headline->setObjectName(QStringLiteral("sectionHeading"));
    AppFonts::apply(headline, AppTypography::headline, "headline");
    column->addWidget(headline);
    // An empty subtitle adds no label, as for My items.
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, content);
        AppFonts::apply(sub, AppTypography::body, "muted");
        column->addWidget(sub);
    }
    column->addStretch(1);
    auto *section = scrollable(content, m_contentHolder);
    section->setObjectName(route);
    return section;
}

void DashboardScreen::_handleProfilePressed()
{
    try {
        // A failed toggle is shown as a red notice for 3000 ms instead of propagating.
        m_context.theme().toggleTheme();
    } catch (...) {
        AppNotice::show(this, exceptionDisplayText(std::current_exception()), AppTheme::colour(AppPalette::errorRed), 3000);
    }
}
