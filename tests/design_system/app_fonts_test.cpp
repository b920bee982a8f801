// Text styles into fonts: the shipped face where it is installed, the system's text face where it
// is not, and the colour emoji face only behind them (as the primary face it drew every glyph as
// a bitmap, slowly and in the wrong shapes).
#include "design_system/app_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

TEST(AppFontsTest, StylesResolveToTheirFaceOrTheSystemFaceNeverToTheEmojiFace)
{
    const QStringList shipped = AppFonts::loadBundledFonts();
    struct Case {
        const char *family;
        bool installed;
    };
    for (const Case &c :
        {Case {AppTypography::textFamily, shipped.contains(QString::fromLatin1(AppTypography::textFamily))},
            Case {"No Such Face Anywhere", false}}) {
        SCOPED_TRACE(c.family);
        const TextStyleToken style {c.family, 14, 400, std::nullopt, std::nullopt, 0xFF000000};
        const QFont font = AppFonts::font(style);
        const QString resolved = QFontInfo(font).family();
        EXPECT_NE(resolved, AppFonts::emojiFamily);
        if (c.installed) {
            EXPECT_EQ(resolved, QString::fromLatin1(c.family));
        }
        // The emoji face stays behind the text face for symbols.
        EXPECT_EQ(font.families().value(1), AppFonts::emojiFamily);
    }
}
