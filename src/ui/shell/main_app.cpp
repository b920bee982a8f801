/*
 * Top-level window that stacks a loading page, the first-run slides and the dashboard, and
 * cross-fades between themes. On its first show it defers a check of the onboarding state. An
 * unfinished onboarding shows the slides, whose completion callback swaps in the dashboard;
 * otherwise the dashboard is shown at once. Either way dashboardShown is emitted. A label over the
 * stack holds a snapshot of the old look, which fades out over the newly applied theme.
 */
#include "ui/shell/main_app.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "design_system/app_theme.h"
#include "services/app/onboarding_service.h"
#include "services/app/theme_service.h"
#include "ui/controls/circular_progress.h"
#include "ui/controls/enter_activates_buttons.h"
#include "ui/onboarding/slides_onboarding.h"
#include "ui/shell/app_context.h"
#include "ui/shell/dashboard_screen.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

MainApp::MainApp(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("mainApp"));
    setWindowTitle(QStringLiteral("Tallywick"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);
    setMinimumSize(720, 480);
    // The filter watches the whole application and is parented to this window, so it is deleted
    // along with it.
    qApp->installEventFilter(new EnterActivatesButtons(this));
    // The stored choice is in force before the first frame; never the system's setting.
    if (AppTheme::isDark() != context.theme().isDarkMode() || qApp->styleSheet().isEmpty())
        AppTheme::apply(context.theme().isDarkMode());

    // The loading page is added first, so it stays the current page until startFirstRunCheck picks
    // another.
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    auto *loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("loadingPage"));
    auto *center = new QVBoxLayout(loading);
    center->addWidget(new CircularProgress(loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    m_snapshot = new QLabel(this);
    m_snapshot->setObjectName(QStringLiteral("themeTransition"));
    // Mouse events pass through the snapshot, so clicks during a fade reach the widgets beneath
    // it.
    m_snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_snapshot->hide();
    auto *effect = new QGraphicsOpacityEffect(m_snapshot);
    m_snapshot->setGraphicsEffect(effect);
    // Over kThemeFadeMs the snapshot's opacity goes from 1.0 to 0.0.
    m_fade.setDuration(kThemeFadeMs);
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this,
        [effect](const QVariant &v) { effect->setOpacity(v.toDouble()); });
    connect(&m_fade, &QAbstractAnimation::finished, this, [this] {
        m_snapshot->hide();
        // Clearing the label drops the grabbed pixmap once it is no longer visible.
        m_snapshot->clear();
    });

    connect(&context.theme(), &ThemeService::changed, this, &MainApp::onThemeChanged);
}

MainApp::~MainApp() = default;

DashboardScreen *MainApp::dashboard() const
{
    return m_dashboard;
}

SlidesOnboardingWrapper *MainApp::slides() const
{
    return m_slides;
}

void MainApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once, when the window first meets its surroundings; the loading page paints first.
    if (!m_firstRunCheckStarted) {
        m_firstRunCheckStarted = true;
        QTimer::singleShot(0, this, &MainApp::startFirstRunCheck);
    }
}

void MainApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_snapshot->setGeometry(rect());
}

void MainApp::startFirstRunCheck()
{
    bool completed = false;
    try {
        // If reading the state fails, the error is logged and the result stays false, so the
        // slides are shown.
        completed = m_context.onboarding().isFirstRunCompleted();
    } catch (...) {
        DebugLog::write(
            QStringLiteral("❌ Error reading onboarding state: ") + exceptionMessage(std::current_exception()));
    }
    DebugLog::write(
        QStringLiteral("🔍 Onboarding completed: ") + (completed ? QStringLiteral("true") : QStringLiteral("false")));
    if (!completed) {
        DebugLog::write(QStringLiteral("🔍 Onboarding not completed, will show onboarding screen first"));
        m_state = State::onboarding;
        m_slides = new SlidesOnboardingWrapper(
            m_context, [this] { onboardingComplete(); }, this);
        m_stack->addWidget(m_slides);
        m_stack->setCurrentWidget(m_slides);
    } else {
        showDashboard();
    }
}

void MainApp::onboardingComplete()
{
    // Called from inside the slides' button handler: swap pages once it has returned.
    QTimer::singleShot(0, this, [this] {
        showDashboard();
        if (m_slides) {
            // The slides are taken out of the stack before their deferred deletion, so the stack
            // stops referring to them.
            m_stack->removeWidget(m_slides);
            m_slides->deleteLater();
        }
    });
}

void MainApp::showDashboard()
{
    m_state = State::dashboard;
    // The dashboard is built only once; a later call just brings it to the front again and
    // re-emits the signal.
    if (!m_dashboard) {
        m_dashboard = new DashboardScreen(m_context, this);
        m_stack->addWidget(m_dashboard);
    }
    m_stack->setCurrentWidget(m_dashboard);
    Q_EMIT dashboardShown();
}

void MainApp::onThemeChanged()
{
    const bool dark = m_context.theme().isDarkMode();
    // Nothing happens when the applied look already matches, for example when the constructor has
    // already applied the stored choice.
    if (dark == AppTheme::isDark())
        return;
    // Cross-fade: a snapshot of the old look fades out over the new one.
    const bool animate = isVisible() && width() > 0;
    if (animate) {
        // The snapshot is hidden before the grab so that a snapshot left over from an earlier fade
        // does not appear in the new image.
        m_snapshot->hide();
        m_snapshot->setPixmap(grab());
        m_snapshot->setGeometry(rect());
    }
    AppTheme::apply(dark);
    if (m_dashboard)
        m_dashboard->setDarkMode(dark);
    if (animate) {
        m_snapshot->show();
        m_snapshot->raise();
        // Stopping first restarts at full opacity a fade that is still running.
        m_fade.stop();
        m_fade.start();
    }
}
