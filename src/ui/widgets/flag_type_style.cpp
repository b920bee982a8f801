#include "ui/widgets/flag_type_style.h"

namespace {
FlagTypeStyle make(const char *type, const char *title, const char *severity, QRgb card, AppIcons::Glyph icon,
                   QRgb chart, const char *axis, const char *legend)
{
    return FlagTypeStyle{QLatin1String(type), QLatin1String(title), QLatin1String(severity), card, icon, chart,
                         QLatin1String(axis), QLatin1String(legend), true};
}

const std::array<FlagTypeStyle, 7> &table()
{
    static const std::array<FlagTypeStyle, 7> styles{
        make("MISSING_EOB", "Missing EOB", "Warning", 0xFFFFA000, AppIcons::warningAmber, 0xFFFFA000, "Missing\nEOB",
             "Missing EOB"),
        make("AMOUNT_MISMATCH", "Amount Mismatch", "Critical", 0xFFE53935, FlagGlyphs::errorOutline, 0xFFE53935,
             "Amount\nMismatch", "Amount Mismatch"),
        make("EOB_MISMATCH", "EOB Mismatch", "Warning", 0xFFEACF74, FlagGlyphs::compareArrows, 0xFFFFB74D,
             "EOB\nMismatch", "EOB Mismatch"),
        make("DUPLICATE", "Duplicate", "Warning", 0xFF6BA7F2, FlagGlyphs::fileCopy, 0xFF6BA7F2, "Duplicate",
             "Duplicate"),
        make("DUPLICATE_SUSPECT", "Duplicate Suspect", "Moderate", 0xFF97BAD4, FlagGlyphs::fileCopy, 0xFF42A5F5,
             "Duplicate\nSuspect", "Duplicate Suspect"),
        make("DOUBLE_CHARGE", "Double Charge", "Critical", 0xFFCB5A51, FlagGlyphs::currencyExchange, 0xFFFF5252,
             "Double\nCharge", "Double Charge"),
        make("UNBUNDLING_SUSPECT", "Unbundling Suspect", "Moderate", 0xFF1F324F, FlagGlyphs::rule, 0xFF1F324F,
             "Unbundling", "Unbundling Suspect"),
    };
    return styles;
}
} // namespace

FlagTypeStyle FlagTypeStyle::forType(const QString &type)
{
    for (const auto &style : table())
        if (style.type == type)
            return style;
    return FlagTypeStyle{type, type, QStringLiteral("Unknown"), 0xFF9E9E9E, AppIcons::flag, 0xFF9E9E9E, QString(),
                         type, false};
}

const std::array<QString, 7> &FlagTypeStyle::chartTypes()
{
    static const std::array<QString, 7> types = [] {
        std::array<QString, 7> t;
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = table()[i].type;
        return t;
    }();
    return types;
}
