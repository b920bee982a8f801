#include "models/flag_type_table.h"

namespace {

QColor rgb(QRgb value) { return QColor::fromRgb(value); }

std::vector<FlagTypeInfo> makeTable()
{
    auto info = [](const char *type, const char *title, const char *severity, const char *notificationTitle,
                   const char *icon, QRgb card, QRgb chart, const char *chartLabel, QRgb report, QRgb reportRow) {
        return FlagTypeInfo{QString::fromLatin1(type),
                            QString::fromLatin1(title),
                            QString::fromLatin1(severity),
                            QString::fromLatin1(notificationTitle),
                            QString::fromLatin1(icon),
                            rgb(card),
                            rgb(chart),
                            QString::fromLatin1(chartLabel),
                            rgb(report),
                            rgb(reportRow),
                            true};
    };
    return {
        info("MISSING_EOB", "Missing EOB", "Warning", "Missing EOB", "warning_amber", 0xFFFFA000, 0xFFFFA000,
             "Missing\nEOB", 0xFFFFA000, 0xFFFFF3E0),
        info("AMOUNT_MISMATCH", "Amount Mismatch", "Critical", "AMOUNT_MISMATCH", "error_outline", 0xFFE53935,
             0xFFE53935, "Amount\nMismatch", 0xFFE53935, 0xFFFFEBEE),
        info("EOB_MISMATCH", "EOB Mismatch", "Warning", "EOB_MISMATCH", "compare_arrows", 0xFFEACF74, 0xFFFFB74D,
             "EOB\nMismatch", 0xFFE53935, 0xFFFFEBEE),
        info("DUPLICATE", "Duplicate", "Warning", "DUPLICATE", "file_copy", 0xFF6BA7F2, 0xFF6BA7F2, "Duplicate",
             0xFF42A5F5, 0xFFE3F2FD),
        info("DUPLICATE_SUSPECT", "Duplicate Suspect", "Moderate", "DUPLICATE_SUSPECT", "file_copy", 0xFF97BAD4,
             0xFF42A5F5, "Duplicate\nSuspect", 0xFF42A5F5, 0xFFE3F2FD),
        info("DOUBLE_CHARGE", "Double Charge", "Critical", "Double Charge", "currency_exchange", 0xFFCB5A51,
             0xFFFF5252, "Double\nCharge", 0xFFE53935, 0xFFFFEBEE),
        info("UNBUNDLING_SUSPECT", "Unbundling Suspect", "Moderate", "UNBUNDLING_SUSPECT", "rule", 0xFF1F324F,
             0xFF1F324F, "Unbundling", 0xFF7B61FF, 0xFFF3F0FF),
    };
}

} // namespace

const std::vector<FlagTypeInfo> &FlagTypeTable::known()
{
    static const std::vector<FlagTypeInfo> table = makeTable();
    return table;
}

FlagTypeInfo FlagTypeTable::find(QStringView type)
{
    for (const FlagTypeInfo &info : known()) {
        if (info.type == type)
            return info;
    }
    const QString text = type.toString();
    const QColor grey = rgb(0xFF9E9E9E);
    return FlagTypeInfo{text,         text, QStringLiteral("Unknown"), text, QStringLiteral("flag"), grey, grey, QString(),
                        rgb(0xFF1A1A1A), rgb(0xFFF9F9FB), false};
}
