/*
 * Turns theme tokens into the widget layer. palette() maps token colours onto QPalette roles.
 * styleSheet() builds one stylesheet string keyed on the "tone", "role" and "variant" properties
 * that views set. apply() installs the default font, the palette and the sheet for the whole
 * application, and records the chosen theme in a file-level flag. isDark() and AppTheme::current()
 * read that flag, so custom painting follows the last apply() call. The first apply() also
 * installs a ThemePolisher on the application and polishes the widgets that already exist.
 */
#include "design_system/app_theme.h"

#include "design_system/app_fonts.h"
#include "design_system/app_spacing_tokens.h"
#include "design_system/app_text_colour_tokens.h"
#include "design_system/theme_polisher.h"

#include <QApplication>

namespace {
// Only apply() writes this flag. Until the first apply() runs, isDark() reports the light theme.
bool s_dark = false;

// The alpha is written as a 0-255 integer. For example, withOpacity(white, 0.12) gives alpha 31,
// which is written as "rgba(255,255,255,31)".
QString css(QRgb argb)
{
    const QColor c = QColor::fromRgba(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

// In the dark theme this is plain white; in the light theme it is the navy token.
QColor AppTheme::brand(bool dark)
{
    return dark ? QColor(Qt::white) : colour(AppPalette::navy);
}

// The dark theme uses white at 60% opacity. The light theme reuses the light text tokens' faint
// colour, which is darkGrey at 85%.
QColor AppTheme::faded(bool dark)
{
    return dark ? colour(AppPalette::withOpacity(AppPalette::white, 0.6))
                : colour(AppTextColourTokens::forTheme(false).faint);
}

bool AppTheme::isDark()
{
    return s_dark;
}

QPalette AppTheme::palette(bool dark)
{
    const AppThemeTokens t = tokens(dark);
    const auto &s = t.colorScheme;
    QPalette p;
    // All three colour groups get the same colours, so an inactive window looks the same as an
    // active one.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, colour(t.pageColour));
        p.setColor(group, QPalette::WindowText, colour(s.onBackground));
        p.setColor(group, QPalette::Base, colour(t.inputFill));
        p.setColor(group, QPalette::AlternateBase, colour(t.cardColour));
        p.setColor(group, QPalette::Text, colour(s.onSurface));
        p.setColor(group, QPalette::Button, colour(t.cardColour));
        p.setColor(group, QPalette::ButtonText, colour(s.onSurface));
        p.setColor(group, QPalette::Highlight, colour(s.primary));
        p.setColor(group, QPalette::HighlightedText, colour(s.onPrimary));
        // These match the QToolTip rule in styleSheet(): navy in the light theme, the card black
        // in the dark theme, with white text in both.
        p.setColor(group, QPalette::ToolTipBase, colour(dark ? AppPalette::cardBlack : AppPalette::navy));
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, colour(t.inputHintStyle.colour));
        p.setColor(group, QPalette::Link, colour(s.primary));
        p.setColor(group, QPalette::BrightText, colour(s.error));
    }
    // These two settings must come after the loop; otherwise the loop would overwrite them with
    // the normal text colours.
    p.setColor(QPalette::Disabled, QPalette::Text, colour(AppPalette::warmGrey));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, colour(AppPalette::warmGrey));
    return p;
}

// Every colour and size comes from tokens(dark) and the text colour tokens, so the sheet matches
// palette() for the same theme.
QString AppTheme::styleSheet(bool dark)
{
    using namespace AppPalette;
    const AppThemeTokens t = tokens(dark);
    const auto &s = t.colorScheme;
    const AppTextColourTokens textColours = AppTextColourTokens::forTheme(dark);
    const QRgb headline = textColours.headline;
    const QRgb text = textColours.text;
    const QRgb muted = textColours.muted;
    const QRgb label = textColours.label;
    // This 12% line colour is shared by divider frames and menu separators.
    const QRgb divider = dark ? withOpacity(white, 0.12) : withOpacity(darkGrey, 0.12);
    QString sheet;
    // The tone selectors below are more specific than this bare QLabel rule, so a label with a
    // tone takes the tone's colour. A label without one keeps the body text colour.
    sheet += QStringLiteral("QLabel{background:transparent;color:%1;}").arg(css(text));
    sheet += QStringLiteral("QLabel[tone=\"headline\"],QLabel[tone=\"brand\"]{color:%1;}").arg(css(headline));
    sheet += QStringLiteral("QLabel[tone=\"title\"],QLabel[tone=\"body\"]{color:%1;}").arg(css(text));
    sheet += QStringLiteral("QLabel[tone=\"muted\"]{color:%1;}").arg(css(muted));
    sheet += QStringLiteral("QLabel[tone=\"label\"]{color:%1;}").arg(css(label));
    sheet += QStringLiteral("QLabel[tone=\"faint\"]{color:%1;}").arg(css(textColours.faint));
    // Each .arg call fills the lowest unfilled %n marker, so the arguments must follow the
    // placeholder order.
    sheet += QStringLiteral("QFrame[role=\"card\"]{background:%1;border-radius:%2px;border:1px solid %3;}")
                 .arg(css(t.cardColour))
                 .arg(t.cardRadius)
                 .arg(css(dark ? withOpacity(white, 0.06) : withOpacity(navy, 0.06)));
    sheet += QStringLiteral("QFrame[role=\"surface\"]{background:%1;border:none;}").arg(css(t.appBarColour));
    sheet += QStringLiteral("QFrame[role=\"divider\"]{background:%1;border:none;max-height:1px;min-height:1px;}")
                 .arg(css(divider));
    // The fill is the page colour of each theme, with a warm grey border: 60% opacity in the light
    // theme and 30% in the dark theme.
    sheet += QStringLiteral("QFrame[role=\"pathBox\"]{background:%1;border-radius:%2px;border:1px solid %3;}")
                 .arg(css(dark ? pageBlack : offWhite))
                 .arg(AppSpacing::radiusPanel)
                 .arg(css(dark ? withOpacity(warmGrey, 0.3) : withOpacity(warmGrey, 0.6)));
    // The background of filled buttons is painted by FilledButtonAnimation, which eases between
    // the state colours; the sheet gives their text, shape and padding.
    sheet += QStringLiteral("QPushButton[variant=\"filled\"]{background:transparent;color:%1;border:none;border-radius:"
                            "%2px;padding:%3px %4px;}")
                 .arg(css(t.filledButtonForeground))
                 .arg(t.filledButtonRadius)
                 .arg(t.filledButtonPaddingVertical)
                 .arg(t.filledButtonPaddingHorizontal);
    // Text buttons reuse the filled-button corner radius, so both button variants have the same
    // shape.
    sheet += QStringLiteral("QPushButton[variant=\"text\"]{background:transparent;color:%1;border:none;border-radius:%"
                            "2px;padding:8px 12px;}")
                 .arg(css(t.textButtonForeground))
                 .arg(t.filledButtonRadius);
    sheet
        += QStringLiteral("QPushButton[variant=\"text\"]:hover{background:%1;}").arg(css(withOpacity(lightBlue, 0.12)));
    // The first two-argument .arg fills %1 and %2, and the last one fills %8 and %9. The idle
    // width is cast to int, so 1.0 becomes a 1px border.
    sheet
        += QStringLiteral("QLineEdit{background:%1;color:%2;border:%3px solid %4;border-radius:%5px;padding:%6px %7px;"
                          "selection-background-color:%8;selection-color:%9;}")
               .arg(css(t.inputFill), css(s.onSurface))
               .arg(static_cast<int>(t.inputBorderIdleWidth))
               .arg(css(t.inputBorderIdle))
               .arg(t.inputRadius)
               .arg(t.inputPaddingVertical)
               .arg(t.inputPaddingHorizontal)
               .arg(css(textColours.selectionBackground), css(textColours.selectionText));
    // InputFocusBorder widens the focused border to its 1.2 over this whole-pixel one.
    sheet += QStringLiteral("QLineEdit:focus{border:1px solid %1;}").arg(css(t.inputBorderFocused));
    // The scroll area and its viewport's content widget are left transparent, so the page
    // background shows through the scrolled content.
    sheet += QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:transparent;border:none;}");
    // The bar is 8px wide with 2px margins. Its step buttons have zero height, so only the rounded
    // handle is visible.
    sheet += QStringLiteral("QScrollBar:vertical{background:transparent;width:8px;margin:2px;}"
                            "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:24px;}"
                            "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                            "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}")
                 .arg(css(dark ? withOpacity(white, 0.25) : withOpacity(darkGrey, 0.25)));
    // Menus (sort, type, a file's actions) in the theme's card look.
    sheet += QStringLiteral("QMenu{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:6px 0;}"
                            "QMenu::item{background:transparent;padding:8px 22px 8px 16px;margin:0 6px;"
                            "border-radius:6px;}"
                            "QMenu::item:selected{background:%4;color:%5;}"
                            "QMenu::item:disabled{color:%6;}"
                            "QMenu::separator{height:1px;background:%7;margin:6px 12px;}")
                 .arg(css(t.cardColour), css(text), css(dark ? withOpacity(white, 0.12) : withOpacity(navy, 0.12)),
                     css(withOpacity(lightBlue, dark ? 0.25 : 0.16)), css(headline), css(warmGrey), css(divider));
    // The tooltip colours repeat palette()'s ToolTipBase and ToolTipText, so both ways of drawing
    // a tooltip agree.
    sheet += QStringLiteral("QToolTip{background:%1;color:white;border:none;border-radius:6px;padding:4px 8px;}")
                 .arg(css(dark ? cardBlack : navy));
    return sheet;
}

// The flag is set first, so that ThemePolisher::polish and anything reading AppTheme::current()
// during the palette and sheet changes already sees the new theme.
void AppTheme::apply(bool dark)
{
    s_dark = dark;
    AppFonts::loadBundledFonts();
    QApplication::setFont(AppFonts::font(AppTypography::body));
    QApplication::setPalette(palette(dark));
    // Without a QApplication instance, the polisher and the stylesheet are skipped; only the font
    // and palette calls run.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The polisher is a direct child of the application, so finding it means an earlier
        // apply() already installed it. This keeps repeated calls from stacking event filters.
        if (!app->findChild<ThemePolisher *>(QString(), Qt::FindDirectChildrenOnly)) {
            app->installEventFilter(new ThemePolisher(app));
            // Widgets made before the first theme was applied are already polished.
            const auto widgets = QApplication::allWidgets();
            for (QWidget *w : widgets)
                ThemePolisher::polish(w);
        }
        // The stylesheet is replaced on every call, so switching themes fully swaps in the other
        // theme's rules.
        app->setStyleSheet(styleSheet(dark));
    }
}
