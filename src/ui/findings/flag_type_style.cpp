/*
 * Turns a flag-type text into what the findings view needs to draw it, reading everything from the
 * shared flag-type table. forType looks the type up once and copies its fields into one value,
 * turning the table's icon name into a font glyph. chartTypes lists the table's known types that
 * carry a chart label, in the table's order.
 */
#include "ui/findings/flag_type_style.h"

#include "models/flag_type_table.h"

#include <QHash>

namespace {
/// The icon font's glyph of an icon name of the flag-type table; other names get the flag.
AppIcons::Glyph glyphFor(const QString &iconName)
{
    // Built on first call and kept for the rest of the run; any name missing from it falls back to
    // the flag glyph in the return below.
    static const QHash<QString, AppIcons::Glyph> glyphs {
        {QStringLiteral("warning_amber"), AppIcons::warningAmber},
        {QStringLiteral("error_outline"), FlagGlyphs::errorOutline},
        {QStringLiteral("compare_arrows"), FlagGlyphs::compareArrows},
        {QStringLiteral("file_copy"), FlagGlyphs::fileCopy},
        {QStringLiteral("currency_exchange"), FlagGlyphs::currencyExchange},
        {QStringLiteral("rule"), FlagGlyphs::rule},
        {QStringLiteral("money_off"), FlagGlyphs::moneyOff},
        {QStringLiteral("block"), FlagGlyphs::block},
        {QStringLiteral("find_in_page"), FlagGlyphs::findInPage},
    };
    return glyphs.value(iconName, AppIcons::flag);
}
} // namespace

FlagTypeStyle FlagTypeStyle::forType(const QString &type)
{
    // Titles, severities and colours come from the program's one flag-type table.
    const FlagTypeInfo info = FlagTypeTable::find(type);
    // The table's title is used twice, as the card title and as the chart's legend name.
    return FlagTypeStyle {type, info.title, info.severity, info.cardColor.rgba(), glyphFor(info.icon),
        info.chartColor.rgba(), info.chartLabel, info.title, info.known, info.why, info.whatToDo};
}

const std::vector<QString> &FlagTypeStyle::chartTypes()
{
    // Filled once on first call and shared by every later caller; a type with an empty chart label
    // gets no bar.
    static const std::vector<QString> types = [] {
        std::vector<QString> t;
        for (const FlagTypeInfo &info : FlagTypeTable::known())
            if (!info.chartLabel.isEmpty())
                t.push_back(info.type);
        return t;
    }();
    return types;
}
