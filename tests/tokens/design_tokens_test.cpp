/*
 * Checks the design tokens: opacity turned into an alpha rounded to the nearest 0–255 step, the
 * dark text theme as the light styles recoloured white, and the default easing curve's shape at
 * fixed points.
 */
#include "design_system/app_curves_tokens.h"
#include "design_system/app_theme_tokens.h"

#include <gtest/gtest.h>

namespace {

TEST(DesignTokensTest, OpacityIsRoundedToTheNearestAlphaStep)
{
    // 0.3 × 255 = 76.5 gives 77 (0x4D), not the truncated 76 (0x4C); 0.54 gives 137.7 → 138
    // (0x8A), and 0.7 gives 178.5 → 179 (0xB3).
    EXPECT_EQ(AppPalette::withOpacity(AppPalette::warmGrey, 0.3), 0x4DC0B8ADu);
    EXPECT_EQ(AppPalette::withOpacity(AppPalette::white, 0.54), 0x8AFFFFFFu);
    EXPECT_EQ(AppPalette::withOpacity(AppPalette::white, 0.7), 0xB3FFFFFFu);
    EXPECT_EQ(AppPalette::withOpacity(AppPalette::navy, 1.0), AppPalette::navy);
}

TEST(DesignTokensTest, DarkTextThemeIsWhiteAndKeepsTheRestOfEachStyle)
{
    constexpr auto light = AppTypography::textTheme(false);
    constexpr auto dark = AppThemeTokens::dark().textTheme;
    EXPECT_EQ(light.bodySmall, AppTypography::bodyMuted);
    EXPECT_EQ(dark.displayLarge, AppTypography::displayHero.withColour(AppPalette::white));
    EXPECT_EQ(dark.bodySmall, AppTypography::body.withColour(AppPalette::white));
    EXPECT_EQ(dark.labelMedium, AppTypography::label.withColour(AppPalette::white));
}

TEST(DesignTokensTest, DefaultCurveIsTheSymmetricEaseInOut)
{
    const QEasingCurve curve = AppCurves::defaultCurve();
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.0), 0.0);
    EXPECT_DOUBLE_EQ(curve.valueForProgress(1.0), 1.0);
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 1e-3);
    // Slow start and end: cubic-bezier(0.42, 0, 0.58, 1) at a quarter of the time.
    EXPECT_NEAR(curve.valueForProgress(0.25), 0.1291, 2e-3);
    // Values at 0.25 and 0.75 summing to 1 show the curve is point-symmetric about its midpoint.
    EXPECT_NEAR(curve.valueForProgress(0.25) + curve.valueForProgress(0.75), 1.0, 1e-3);
}

} // namespace
