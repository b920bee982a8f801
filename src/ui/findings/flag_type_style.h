#pragma once

#include "design_system/app_icons.h"

#include <QColor>
#include <QString>

#include <vector>

/// How the findings view shows a flag type: the card's title, severity, accent colour and icon,
/// and the chart's bar label, legend name and colour, read from the shared flag-type table.
struct FlagTypeStyle {
    QString type;
    QString title;
    QString severity;
    QRgb cardColour;
    AppIcons::Glyph icon;
    /// The chart's colour and names; a type without a bar has an empty axis label.
    QRgb chartColour;
    QString axisLabel;
    QString legendName;
    bool known;
    /// Plain-language "Why?" and "What to do" texts; empty for types the details explain.
    QString why;
    QString whatToDo;

    /// The style of a type text; an unknown text is titled by itself, in grey, severity "Unknown".
    static FlagTypeStyle forType(const QString &type);
    /// The types that have a bar in the distribution chart, in bar order.
    static const std::vector<QString> &chartTypes();
};

/// Glyphs of the icon font used by the findings view beyond the shared icon set.
namespace FlagGlyphs {
inline constexpr auto hourglass = static_cast<AppIcons::Glyph>(0xe88b);
inline constexpr auto download = static_cast<AppIcons::Glyph>(0xe2c4);
inline constexpr auto calendar = static_cast<AppIcons::Glyph>(0xe935);
inline constexpr auto sort = static_cast<AppIcons::Glyph>(0xe164);
inline constexpr auto filterList = static_cast<AppIcons::Glyph>(0xe152);
inline constexpr auto deleteBin = static_cast<AppIcons::Glyph>(0xe872);
inline constexpr auto help = static_cast<AppIcons::Glyph>(0xe8fd);
inline constexpr auto image = static_cast<AppIcons::Glyph>(0xe3f4);
inline constexpr auto compareArrows = static_cast<AppIcons::Glyph>(0xe915);
inline constexpr auto zoomIn = static_cast<AppIcons::Glyph>(0xe8ff);
inline constexpr auto brokenImage = static_cast<AppIcons::Glyph>(0xe3ad);
inline constexpr auto hideImage = static_cast<AppIcons::Glyph>(0xf022);
inline constexpr auto errorOutline = static_cast<AppIcons::Glyph>(0xe001);
inline constexpr auto fileCopy = static_cast<AppIcons::Glyph>(0xe173);
inline constexpr auto currencyExchange = static_cast<AppIcons::Glyph>(0xeb70);
inline constexpr auto rule = static_cast<AppIcons::Glyph>(0xf1c2);
inline constexpr auto ruleFolder = static_cast<AppIcons::Glyph>(0xf1c9);
inline constexpr auto hospital = static_cast<AppIcons::Glyph>(0xe548);
inline constexpr auto money = static_cast<AppIcons::Glyph>(0xe227);
inline constexpr auto info = static_cast<AppIcons::Glyph>(0xe88e);
inline constexpr auto code = static_cast<AppIcons::Glyph>(0xe86f);
inline constexpr auto list = static_cast<AppIcons::Glyph>(0xe896);
inline constexpr auto dot = static_cast<AppIcons::Glyph>(0xe061);
inline constexpr auto searchOff = static_cast<AppIcons::Glyph>(0xea76);
inline constexpr auto expandLess = static_cast<AppIcons::Glyph>(0xe5ce);
inline constexpr auto timer = static_cast<AppIcons::Glyph>(0xe425);
inline constexpr auto lightbulb = static_cast<AppIcons::Glyph>(0xe0f0);
inline constexpr auto unfoldLess = static_cast<AppIcons::Glyph>(0xe5d6);
inline constexpr auto unfoldMore = static_cast<AppIcons::Glyph>(0xe5d7);
inline constexpr auto moneyOff = static_cast<AppIcons::Glyph>(0xe25c);
inline constexpr auto block = static_cast<AppIcons::Glyph>(0xe14b);
inline constexpr auto findInPage = static_cast<AppIcons::Glyph>(0xe880);
inline constexpr auto taskAlt = static_cast<AppIcons::Glyph>(0xe86c);
} // namespace FlagGlyphs
