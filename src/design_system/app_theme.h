#pragma once

#include "design_system/app_theme_tokens.h"

#include <QColor>
#include <QPalette>
#include <QString>

/// The two complete themes in widget form: a palette plus a small stylesheet keyed on the
/// properties the views set ("tone" on text, "role" on frames, "variant" on buttons).
class AppTheme {
public:
    static AppThemeTokens light() { return AppThemeTokens::light(); }
    static AppThemeTokens dark() { return AppThemeTokens::dark(); }
    static AppThemeTokens tokens(bool dark) { return dark ? AppThemeTokens::dark() : AppThemeTokens::light(); }

    static QPalette palette(bool dark);
    static QString styleSheet(bool dark);

    /// Puts the theme in force for the whole application (palette, stylesheet, default font).
    static void apply(bool dark);
    /// The theme last applied; custom-painted views read their colours from it.
    static bool isDark();
    static AppThemeTokens current() { return tokens(isDark()); }

    /// White in the dark theme, navy in the light theme: logos, selected entries, headings.
    static QColor brand(bool dark);
    /// Text colour of unselected, secondary items.
    static QColor faded(bool dark);
    static QColor colour(QRgb argb) { return QColor::fromRgba(argb); }
};
