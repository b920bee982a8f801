#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AppContext;
class NotificationToastOverlay;
class QLineEdit;
class QVBoxLayout;
class Sidebar;
class TopBar;

/// The main screen: the sidebar, and the top bar over the section chosen by the route key, all
/// inside the toast layer.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(AppContext &context, QWidget *parent = nullptr);
    ~DashboardScreen() override;

    const QString &currentRoute() const { return m_currentRoute; }
    Sidebar *sidebar() const { return m_sidebar; }
    TopBar *topBar() const { return m_topBar; }
    NotificationToastOverlay *toastOverlay() const { return m_overlay; }
    /// The section on screen; its object name is its route key.
    QWidget *currentSection() const { return m_section; }
    /// The search text, shown and edited in the top bar.
    QLineEdit *searchController() const;

    /// The theme changed: redraw the parts that pick colours by brightness.
    void setDarkMode(bool isDarkMode);

    void _handleRouteSelected(const QString &route);
    QWidget *_buildContentForRoute(const QString &route);
    void _handleProfilePressed();

private:
    void _initializeServices();
    void _didChangeDependencies();
    QWidget *_buildWelcomeSection();
    QWidget *_buildSectionWithHeading(const QString &route, const QString &heading, const QString &subtitle);

    AppContext &m_context;
    QString m_currentRoute = QStringLiteral("dashboard");
    bool m_isDark;
    Sidebar *m_sidebar = nullptr;
    TopBar *m_topBar = nullptr;
    NotificationToastOverlay *m_overlay = nullptr;
    QWidget *m_contentHolder = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_section;
};
