#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class AppContext;
class DashboardScreen;
class QLabel;
class QStackedLayout;
class SlidesOnboardingWrapper;

/// The window: a loading page while the first-run flag is read, then the introduction slides on
/// the first run or the dashboard afterwards. The theme follows ThemeService with a cross-fade.
class MainApp : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, onboarding, dashboard };
    static constexpr int kThemeFadeMs = 200;

    explicit MainApp(AppContext &context, QWidget *parent = nullptr);
    ~MainApp() override;

    State state() const { return m_state; }
    DashboardScreen *dashboard() const;
    SlidesOnboardingWrapper *slides() const;
    bool isThemeTransitionRunning() const { return m_fade.state() == QAbstractAnimation::Running; }

Q_SIGNALS:
    /// The dashboard has been put on screen.
    void dashboardShown();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startFirstRunCheck();
    void onboardingComplete();
    void showDashboard();
    void onThemeChanged();

    AppContext &m_context;
    State m_state = State::loading;
    bool m_firstRunCheckStarted = false;
    QStackedLayout *m_stack = nullptr;
    QPointer<SlidesOnboardingWrapper> m_slides;
    QPointer<DashboardScreen> m_dashboard;
    QLabel *m_snapshot = nullptr;
    QVariantAnimation m_fade;
};
