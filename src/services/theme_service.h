#pragma once

#include "services/prefs_service.h"

#include <QObject>

/// Holds and stores the user's choice between the light and the dark theme.
class ThemeService : public QObject {
    Q_OBJECT

public:
    static inline const QString kIsDarkModeKey = QStringLiteral("theme_isDarkMode");

    /// The process-wide instance over the process-wide preferences store, made on first use.
    static ThemeService &instance();

    explicit ThemeService(PrefsService prefs, QObject *parent = nullptr);

    /// Reads the stored choice once (absent means light) and emits changed(); later calls do nothing.
    void initialize();
    /// Flips the choice, stores it, then emits changed(). A failed write throws AppException and
    /// emits nothing (the flag stays flipped).
    void toggleTheme();

    bool isDarkMode() const { return m_isDarkMode; }
    bool isInitialized() const { return m_initialized; }

Q_SIGNALS:
    void changed();

private:
    void _saveTheme();

    PrefsService m_prefs;
    bool m_isDarkMode = false;
    bool m_initialized = false;
};
