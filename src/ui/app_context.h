#pragma once

#include "services/prefs_service.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class NotificationService;
class OnboardingService;
class QWidget;
class ThemeService;
class WalkthroughController;

/// What the window hands down to its screens: the process-wide services, the shared onboarding
/// objects (made on first request) and the hooks tests replace (clock, folder picker, toast time).
class AppContext {
public:
    using FolderPicker = std::function<QString(QWidget *parent)>;

    AppContext(ThemeService &theme, NotificationService &notifications, PrefsService prefs);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    /// Over the process-wide services and preferences store.
    static AppContext &processWide();

    ThemeService &theme() const { return m_theme; }
    NotificationService &notifications() const { return m_notifications; }
    const PrefsService &prefs() const { return m_prefs; }

    OnboardingService &onboarding();
    WalkthroughController &walkthrough();

    /// The system folder picker unless replaced; an empty answer means cancelled.
    QString pickFolder(QWidget *parent) const;
    void setFolderPicker(FolderPicker picker) { m_folderPicker = std::move(picker); }

    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    /// Multiplies toast lifetimes (tests shorten them).
    double toastTimeScale() const { return m_toastTimeScale; }
    void setToastTimeScale(double scale) { m_toastTimeScale = scale; }

private:
    ThemeService &m_theme;
    NotificationService &m_notifications;
    PrefsService m_prefs;
    std::unique_ptr<OnboardingService> m_onboarding;
    std::unique_ptr<WalkthroughController> m_walkthrough;
    FolderPicker m_folderPicker;
    std::function<QDateTime()> m_clock;
    double m_toastTimeScale = 1.0;
};
