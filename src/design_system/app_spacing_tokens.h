#pragma once

/// Spacing and corner-radius constants, in logical pixels.
struct AppSpacing {
    static constexpr int gap2 = 2;
    static constexpr int gap4 = 4;
    static constexpr int gap6 = 6;
    static constexpr int gap8 = 8;
    static constexpr int gap12 = 12;
    static constexpr int gap16 = 16;
    static constexpr int gap20 = 20;
    static constexpr int gap24 = 24;
    static constexpr int gap32 = 32;

    /// Chips and small tiles.
    static constexpr int radiusSmall = 8;
    /// Inputs, buttons, pills.
    static constexpr int radiusControl = 10;
    /// Panels and dialogs' inner boxes.
    static constexpr int radiusPanel = 12;
    /// Cards and dialogs.
    static constexpr int radiusCard = 16;
    /// Large panels use 18 to 24.
    static constexpr int radiusLargeMin = 18;
    static constexpr int radiusLargeMax = 24;
};
