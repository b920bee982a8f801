#pragma once

#include "services/app/prefs_service.h"

#include <QObject>

/// Holds and stores the user's choice between the light and the dark theme.
class ThemeService : public QObject {
    Q_OBJECT

public:
    static inline const QString kIsDarkModeKey = QStringLiteral("theme_isDarkMode");

    /// Reads the stored choice (absent means light) once, here: the choice is in force before the
    /// first frame and the store is not read again.
    explicit ThemeService(PrefsService prefs, QObject *parent = nullptr);

    /// Flips the choice, stores it, then emits changed(). A failed write throws AppException and
    /// emits nothing (the flag stays flipped).
    void toggleTheme();

    bool isDarkMode() const { return m_isDarkMode; }

Q_SIGNALS:
    void changed();

private:
    void _saveTheme();

    PrefsService m_prefs;
    bool m_isDarkMode = false;
};
