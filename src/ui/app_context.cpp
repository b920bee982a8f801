/*
 * Builds the context that screens share: references to process-wide services, its own preferences
 * store, onboarding objects made lazily on first request, and a folder picker that tests can
 * replace.
 */
#include "ui/app_context.h"

#include "services/notification_service.h"
#include "services/onboarding_service.h"
#include "services/theme_service.h"
#include "services/walkthrough_controller.h"

#include <QFileDialog>

AppContext::AppContext(ThemeService &theme, NotificationService &notifications, PrefsService prefs)
    : m_theme(theme), m_notifications(notifications), m_prefs(std::move(prefs))
{
}

AppContext::~AppContext() = default;

AppContext &AppContext::processWide()
{
    // Lives as long as the process-wide services it points at.
    static AppContext *const s_context =
        new AppContext(ThemeService::instance(), NotificationService::instance(), PrefsService());
    return *s_context;
}

OnboardingService &AppContext::onboarding()
{
    // Made on first use over this context's own preferences; later calls return the same object.
    if (!m_onboarding)
        m_onboarding = std::make_unique<OnboardingService>(m_prefs);
    return *m_onboarding;
}

WalkthroughController &AppContext::walkthrough()
{
    if (!m_walkthrough)
        m_walkthrough = std::make_unique<WalkthroughController>(m_prefs);
    return *m_walkthrough;
}

QString AppContext::pickFolder(QWidget *parent) const
{
    // A picker set by setFolderPicker takes the place of the system dialog entirely.
    if (m_folderPicker)
        return m_folderPicker(parent);
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose Root Folder"));
}
