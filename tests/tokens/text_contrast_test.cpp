// Text contrast of the design tokens: every text colour of each theme against every surface it is
// drawn on, and the text on the coloured bands, reads at 4.5:1 or more (WCAG 2, normal text).
#include "design_system/app_contrast_tokens.h"
#include "design_system/app_text_colour_tokens.h"
#include "design_system/app_theme_tokens.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>

namespace {

QString hex(QRgb c)
{
    return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

TEST(TextContrastTest, RatioFollowsTheWcagFormula)
{
    struct Case {
        QRgb foreground;
        QRgb background;
        double expected;
    };
    for (const Case &c : {Case {0xFF000000, 0xFFFFFFFF, 21.0}, Case {0xFFFFFFFF, 0xFFFFFFFF, 1.0},
             // Published reference pairs.
             Case {0xFF777777, 0xFFFFFFFF, 4.48}, Case {0xFF767676, 0xFFFFFFFF, 4.54},
             // Black at alpha 128 over white shows as #7F7F7F.
             Case {0x80000000, 0xFFFFFFFF, 4.00}}) {
        EXPECT_NEAR(AppContrast::ratio(c.foreground, c.background), c.expected, 0.01)
            << hex(c.foreground).toStdString() << " on " << hex(c.background).toStdString();
    }
    // Symmetric for opaque colours.
    EXPECT_DOUBLE_EQ(AppContrast::ratio(0xFF1F324F, 0xFFF9F9F9), AppContrast::ratio(0xFFF9F9F9, 0xFF1F324F));
}

TEST(TextContrastTest, EveryTextColourReadsOnEverySurfaceOfBothThemes)
{
    for (const bool dark : {false, true}) {
        const AppTextColourTokens t = AppTextColourTokens::forTheme(dark);
        const AppThemeTokens theme = dark ? AppThemeTokens::dark() : AppThemeTokens::light();
        const struct {
            const char *role;
            QRgb colour;
        } roles[] = {
            {"headline", t.headline},
            {"text", t.text},
            {"muted", t.muted},
            {"label", t.label},
            {"faint", t.faint},
            {"link", t.link},
            {"input hint", theme.inputHintStyle.colour},
            {"input label", theme.inputLabelStyle.colour},
            {"text button", theme.textButtonForeground},
            {"body small", theme.textTheme.bodySmall.colour},
        };
        // The surfaces of the theme tokens are among those the text tokens list.
        for (const QRgb surface : {theme.pageColour, theme.cardColour, theme.appBarColour, theme.inputFill})
            EXPECT_NE(std::find(t.surfaces.begin(), t.surfaces.end(), surface), t.surfaces.end())
                << hex(surface).toStdString();
        for (const auto &role : roles) {
            for (const QRgb surface : t.surfaces) {
                EXPECT_GE(AppContrast::ratio(role.colour, surface), AppContrast::kMinimumText)
                    << (dark ? "dark " : "light ") << role.role << " " << hex(role.colour).toStdString() << " on "
                    << hex(surface).toStdString();
            }
        }
    }
}

TEST(TextContrastTest, TextOnColouredBandsReads)
{
    using namespace AppPalette;
    const struct {
        const char *what;
        QRgb text;
        QRgb band;
    } cases[] = {
        {"date filter bar, dark end", white, navy},
        {"date filter bar, light end with Clear", white, deepBlue},
        {"filled button, light", AppThemeTokens::light().filledButtonForeground,
            AppThemeTokens::light().filledButtonBackground},
        {"filled button, dark", AppThemeTokens::dark().filledButtonForeground,
            AppThemeTokens::dark().filledButtonBackground},
        {"tooltip, light", white, navy},
        {"tooltip, dark", white, cardBlack},
    };
    for (const auto &c : cases)
        EXPECT_GE(AppContrast::ratio(c.text, c.band), AppContrast::kMinimumText) << c.what;
}

TEST(TextContrastTest, SelectedTextInAFieldReadsInBothThemes)
{
    for (const bool dark : {false, true}) {
        const AppTextColourTokens t = AppTextColourTokens::forTheme(dark);
        const AppThemeTokens theme = dark ? AppThemeTokens::dark() : AppThemeTokens::light();
        // The selection's wash is translucent: it shows over the field's fill.
        const QRgb selected = AppContrast::over(t.selectionBackground, theme.inputFill);
        EXPECT_GE(AppContrast::ratio(t.selectionText, selected), AppContrast::kMinimumText)
            << (dark ? "dark " : "light ") << hex(t.selectionText).toStdString() << " on "
            << hex(selected).toStdString();
    }
}

TEST(TextContrastTest, LegibleColoursReachTheRatioAndKeepThoseThatAlreadyRead)
{
    using namespace AppPalette;
    const struct {
        const char *what;
        QRgb colour;
        QRgb background;
        double minimum;
        bool unchanged;
    } cases[] = {
        // The unbundling type's navy on the dark card (1.2:1 as it is).
        {"navy dot on the dark card", navy, AppThemeTokens::dark().cardColour, 3.0, false},
        // The "Not read" chip: red on its own tint over the dark card (2.8:1 as it is).
        {"red chip text, dark", errorRed, AppContrast::over(withOpacity(errorRed, 0.16), cardBlack), 4.5, false},
        {"pale yellow on white", 0xFFEACF74, white, 3.0, false},
        {"navy on white reads already", navy, white, 4.5, true},
        {"white on black reads already", white, pageBlack, 4.5, true},
    };
    for (const auto &c : cases) {
        const QRgb shown = AppContrast::legibleOn(c.colour, c.background, c.minimum);
        EXPECT_GE(AppContrast::ratio(shown, c.background), c.minimum) << c.what;
        if (c.unchanged) {
            EXPECT_EQ(shown, qRgb(qRed(c.colour), qGreen(c.colour), qBlue(c.colour))) << c.what;
        }
    }
}

} // namespace
