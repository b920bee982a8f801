/*
 * Declares the theme data. It has a colour scheme of role and on-role colour pairs, and a flat
 * token struct. light() and dark() fill that struct as constexpr values from the palette and
 * typography tokens. AppTheme reads the struct to build the palette, the stylesheet and the
 * colours of custom painting.
 */
#pragma once

#include "design_system/app_palette_tokens.h"
#include "design_system/app_typography_tokens.h"

#include <optional>

struct AppColorScheme {
    QRgb primary;
    QRgb onPrimary;
    QRgb secondary;
    QRgb onSecondary;
    QRgb tertiary;
    QRgb onTertiary;
    QRgb error;
    QRgb onError;
    QRgb surface;
    QRgb onSurface;
    QRgb background;
    QRgb onBackground;
    /// Only the dark theme sets an outline colour.
    std::optional<QRgb> outline;
};

/// Plain data of one complete theme; the widgets build their look from it.
struct AppThemeTokens {
    // Painting code branches on this flag, for example to choose pressed and hover shades, without
    // having to know which factory built the tokens.
    bool isDark;
    AppColorScheme colorScheme;
    QRgb pageColour;
    TextThemeTokens textTheme;

    // App bar: flat, untinted, title left-aligned in the title style.
    QRgb appBarColour;
    QRgb appBarTitleColour;

    // Cards: flat.
    QRgb cardColour;
    int cardMargin;
    int cardRadius;

    // Text inputs: filled, floating labels when focused or filled.
    QRgb inputFill;
    int inputPaddingHorizontal;
    int inputPaddingVertical;
    int inputRadius;
    QRgb inputBorderIdle;
    // The stylesheet casts this width to int, so only whole pixels reach the border rule.
    double inputBorderIdleWidth;
    QRgb inputBorderFocused;
    double inputBorderFocusedWidth;
    TextStyleToken inputLabelStyle;
    TextStyleToken inputHintStyle;

    // Filled buttons: flat.
    QRgb filledButtonBackground;
    QRgb filledButtonForeground;
    int filledButtonPaddingHorizontal;
    int filledButtonPaddingVertical;
    int filledButtonRadius;
    // The length in milliseconds of the background colour easing. FilledButtonAnimation reads it
    // when it is built and again on each animated retarget.
    int filledButtonAnimationMs;

    // Text buttons, in the label style.
    QRgb textButtonForeground;

    static constexpr AppThemeTokens light()
    {
        using namespace AppPalette;
        // The initialisation is positional: values must stay in the order the members are declared
        // above. For example, the 16, 16 after white are cardMargin and then cardRadius, so
        // reordering members of the same type would silently swap their values.
        return AppThemeTokens {
            false,
            AppColorScheme {navy, white, lightBlue, navy, gold, navy, errorRed, white, offWhite, darkGrey, offWhite,
                darkGrey, std::nullopt},
            offWhite,
            AppTypography::textTheme(false),
            offWhite,
            AppTypography::title.colour,
            white,
            16,
            16,
            white,
            16,
            12,
            10,
            warmGrey,
            1.0,
            navy,
            1.2,
            AppTypography::label,
            AppTypography::body.withColour(mutedGrey),
            navy,
            white,
            24,
            12,
            10,
            250,
            navy,
        };
    }

    static constexpr AppThemeTokens dark()
    {
        using namespace AppPalette;
        // The dark values differ mainly in the blue primary, the black surfaces, the see-through
        // warm grey input border, and hint and label styles recoloured to translucent white.
        return AppThemeTokens {
            true,
            AppColorScheme {lightBlue, navy, softBlue, white, gold, navy, errorRed, white, surfaceBlack, white,
                pageBlack, white, withOpacity(warmGrey, 0.3)},
            pageBlack,
            AppTypography::textTheme(true),
            surfaceBlack,
            white,
            cardBlack,
            16,
            16,
            cardBlack,
            16,
            12,
            10,
            withOpacity(warmGrey, 0.3),
            1.0,
            lightBlue,
            1.2,
            AppTypography::label.withColour(withOpacity(white, 0.7)),
            AppTypography::bodyMuted.withColour(withOpacity(white, 0.54)),
            lightBlue,
            navy,
            24,
            12,
            10,
            250,
            lightBlue,
        };
    }
};
