#pragma once

#include "design_system/app_palette_tokens.h"

#include <array>

/// The colours of text in one theme and the surfaces it is drawn on. Every text colour keeps a
/// contrast of at least AppContrast::kMinimumText against every surface of its theme.
struct AppTextColourTokens {
    QRgb headline;
    QRgb text;
    /// Secondary text: descriptions, dates, counts.
    QRgb muted;
    QRgb label;
    /// The least prominent text still meant to be read (hints, footers).
    QRgb faint;
    /// Text buttons and links.
    QRgb link;
    /// Page, bars, cards and inputs.
    std::array<QRgb, 4> surfaces;
    /// Selected text in a field: the text colour on a light blue wash over the field.
    QRgb selectionText;
    QRgb selectionBackground;

    static constexpr AppTextColourTokens forTheme(bool dark)
    {
        using namespace AppPalette;
        if (dark)
            return AppTextColourTokens {white, white, withOpacity(white, 0.54), withOpacity(white, 0.7),
                withOpacity(white, 0.5), lightBlue, {pageBlack, surfaceBlack, cardBlack, cardBlack}, white,
                withOpacity(lightBlue, 0.4)};
        return AppTextColourTokens {navy, darkGrey, mutedGrey, darkGrey, withOpacity(darkGrey, 0.85), navy,
            {offWhite, offWhite, white, white}, darkGrey, withOpacity(lightBlue, 0.4)};
    }
};
