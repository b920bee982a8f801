/*
 * Holds the dark-mode flag read once at construction and writes it back on each toggle.
 */
#include "services/app/theme_service.h"

#include "base/app_exception.h"

ThemeService::ThemeService(PrefsService prefs, QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_isDarkMode(m_prefs.getBool(kIsDarkModeKey).value_or(false))
{
}

void ThemeService::toggleTheme()
{
    m_isDarkMode = !m_isDarkMode;
    // Saving comes before the signal, so a thrown AppException skips changed().
    _saveTheme();
    Q_EMIT changed();
}

void ThemeService::_saveTheme()
{
    if (!m_prefs.setBool(kIsDarkModeKey, m_isDarkMode))
        throw AppException(QStringLiteral("Could not save the theme choice"));
}
