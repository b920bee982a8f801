#include "ui/widgets/flag_type_style.h"

#include "models/flag_type_table.h"

namespace {
/// The icon font's glyph for each type; types without one get the flag.
AppIcons::Glyph glyphFor(const QString &type)
{
    if (type == QLatin1String("MISSING_EOB"))
        return AppIcons::warningAmber;
    if (type == QLatin1String("AMOUNT_MISMATCH"))
        return FlagGlyphs::errorOutline;
    if (type == QLatin1String("EOB_MISMATCH"))
        return FlagGlyphs::compareArrows;
    if (type == QLatin1String("DUPLICATE") || type == QLatin1String("DUPLICATE_SUSPECT"))
        return FlagGlyphs::fileCopy;
    if (type == QLatin1String("DOUBLE_CHARGE"))
        return FlagGlyphs::currencyExchange;
    if (type == QLatin1String("UNBUNDLING_SUSPECT"))
        return FlagGlyphs::rule;
    return AppIcons::flag;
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
                         glyphFor(type),
                         info.chartColor.rgba(),
                         info.chartLabel,
                         info.title,
                         info.known};
}

const std::array<QString, 7> &FlagTypeStyle::chartTypes()
{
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
