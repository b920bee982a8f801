/*
 * Keeps the dark-mode choice in memory, loads it from preferences on the first initialize() and
 * writes it back on each toggle. changed() is emitted after either, so listeners restyle from
 * isDarkMode().
 */
#include "services/theme_service.h"

#include "base/app_exception.h"

ThemeService &ThemeService::instance()
{
    // Deliberately never destroyed: it must outlive every window and the application object.
    static ThemeService *const s_instance = new ThemeService(PrefsService());
    return *s_instance;
}

ThemeService::ThemeService(PrefsService prefs, QObject *parent) : QObject(parent), m_prefs(std::move(prefs)) {}

void ThemeService::initialize()
{
    if (m_initialized)
        return;
    m_isDarkMode = m_prefs.getBool(kIsDarkModeKey).value_or(false);
    m_initialized = true;
    Q_EMIT changed();
}

void ThemeService::toggleTheme()
{
    m_isDarkMode = !m_isDarkMode;
    _saveTheme();
    Q_EMIT changed();
}

void ThemeService::_saveTheme()
{
    if (!m_prefs.setBool(kIsDarkModeKey, m_isDarkMode))
        throw AppException(QStringLiteral("Could not save the theme choice"));
}
