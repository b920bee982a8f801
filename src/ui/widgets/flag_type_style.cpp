/*
 * Turns a flag type name into the style used to draw it. The title, severity, colours, chart label
 * and known flag all come from FlagTypeTable's entry for that type. The table's icon name is
 * mapped to a glyph of the icon font. chartTypes lists, in table order, the types that have a
 * chart label, and builds that list only once.
 */
#include "ui/widgets/flag_type_style.h"

#include "models/flag_type_table.h"

#include <QHash>

namespace {
/// The icon font's glyph of an icon name of the flag-type table; other names get the flag.
AppIcons::Glyph glyphFor(const QString &iconName)
{
    static const QHash<QString, AppIcons::Glyph> glyphs{
        {QStringLiteral("warning_amber"), AppIcons::warningAmber},
        {QStringLiteral("error_outline"), FlagGlyphs::errorOutline},
        {QStringLiteral("compare_arrows"), FlagGlyphs::compareArrows},
        {QStringLiteral("file_copy"), FlagGlyphs::fileCopy},
        {QStringLiteral("currency_exchange"), FlagGlyphs::currencyExchange},
        {QStringLiteral("rule"), FlagGlyphs::rule},
    };
    // Any icon name missing from the map, including an empty one, falls back to the flag glyph.
    return glyphs.value(iconName, AppIcons::flag);
}
} // namespace

FlagTypeStyle FlagTypeStyle::forType(const QString &type)
{
    // Titles, severities and colours come from the program's one flag-type table.
    const FlagTypeInfo info = FlagTypeTable::find(type);
    return FlagTypeStyle{type,
                         info.title,
                         info.severity,
                         info.cardColor.rgba(),
                         glyphFor(info.icon),
                         info.chartColor.rgba(),
                         info.chartLabel,
                         info.title,
                         info.known};
}

const std::array<QString, 7> &FlagTypeStyle::chartTypes()
{
    // Built on first use and kept. It holds at most seven types, taken from the known entries with
    // a non-empty chart label; slots beyond the number found stay default-constructed.
    static const std::array<QString, 7> types = [] {
        std::array<QString, 7> t;
        size_t i = 0;
        for (const FlagTypeInfo &info : FlagTypeTable::known())
            if (!info.chartLabel.isEmpty() && i < t.size())
                t[i++] = info.type;
        return t;
    }();
    return types;
}
