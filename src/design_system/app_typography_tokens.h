#pragma once

#include "design_system/app_palette_tokens.h"

#include <optional>

/// One text style as plain data. Sizes and letter spacing are logical pixels; the line height is a
/// multiple of the size; weights are on the 100-900 scale (400 regular, 500 medium, 600 semi-bold).
struct TextStyleToken {
    const char *family;
    double size;
    int weight;
    std::optional<double> letterSpacing;
    std::optional<double> lineHeight;
    QRgb colour;

    constexpr TextStyleToken withColour(QRgb c) const
    {
        TextStyleToken copy = *this;
        copy.colour = c;
        return copy;
    }
    constexpr bool operator==(const TextStyleToken &) const = default;
};

/// The toolkit's text roles mapped to the styles.
struct TextThemeTokens {
    TextStyleToken displayLarge;
    TextStyleToken displayMedium;
    TextStyleToken titleLarge;
    TextStyleToken titleMedium;
    TextStyleToken bodyLarge;
    TextStyleToken bodyMedium;
    TextStyleToken bodySmall;
    TextStyleToken labelLarge;
    TextStyleToken labelMedium;
};

struct AppTypography {
    static constexpr const char *textFamily = "Raleway";
    static constexpr const char *displayFamily = "Cormorant Garamond";

    static constexpr TextStyleToken displayHero {displayFamily, 40, 600, 1.5, std::nullopt, AppPalette::navy};
    static constexpr TextStyleToken displaySectionTitle {displayFamily, 28, 600, 1.2, std::nullopt, AppPalette::navy};
    static constexpr TextStyleToken headline {textFamily, 22, 600, 0.5, std::nullopt, AppPalette::navy};
    static constexpr TextStyleToken title {textFamily, 18, 600, 0.3, std::nullopt, AppPalette::darkGrey};
    static constexpr TextStyleToken body {textFamily, 14, 400, std::nullopt, 1.5, AppPalette::darkGrey};
    static constexpr TextStyleToken bodyMuted = body.withColour(AppPalette::mutedGrey);
    static constexpr TextStyleToken label {textFamily, 12, 500, 0.6, std::nullopt, AppPalette::darkGrey};

    /// The light theme's text roles; the dark theme turns every colour white.
    static constexpr TextThemeTokens textTheme(bool dark = false)
    {
        TextThemeTokens theme {displayHero, displaySectionTitle, headline, title, body, body, bodyMuted, label, label};
        if (dark) {
            for (TextStyleToken *style :
                {&theme.displayLarge, &theme.displayMedium, &theme.titleLarge, &theme.titleMedium, &theme.bodyLarge,
                    &theme.bodyMedium, &theme.bodySmall, &theme.labelLarge, &theme.labelMedium})
                style->colour = AppPalette::white;
        }
        return theme;
    }
};
