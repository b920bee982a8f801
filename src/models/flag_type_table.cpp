#include "models/flag_type_table.h"

namespace {

QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

std::vector<FlagTypeInfo> makeTable()
{
    auto info = [](const char *type, const char *title, const char *severity, const char *notificationTitle,
                    const char *icon, QRgb card, QRgb chart, const char *chartLabel, QRgb report, QRgb reportRow) {
        return FlagTypeInfo {QString::fromLatin1(type), QString::fromLatin1(title), QString::fromLatin1(severity),
            QString::fromLatin1(notificationTitle), QString::fromLatin1(icon), rgb(card), rgb(chart),
            QString::fromLatin1(chartLabel), rgb(report), rgb(reportRow), true, QString(), QString()};
    };
    auto explained = [](FlagTypeInfo base, const char *why, const char *whatToDo) {
        base.why = QString::fromUtf8(why);
        base.whatToDo = QString::fromUtf8(whatToDo);
        return base;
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
        info("DOUBLE_CHARGE", "Double Charge", "Critical", "Double Charge", "currency_exchange", 0xFFCB5A51, 0xFFFF5252,
            "Double\nCharge", 0xFFE53935, 0xFFFFEBEE),
        info("UNBUNDLING_SUSPECT", "Unbundling Suspect", "Moderate", "UNBUNDLING_SUSPECT", "rule", 0xFF1F324F,
            0xFF1F324F, "Unbundling", 0xFF7B61FF, 0xFFF3F0FF),
        explained(info("PATIENT_SHARE_MISMATCH", "Patient Share Mismatch", "Critical", "PATIENT_SHARE_MISMATCH",
                      "money_off", 0xFFD84315, 0xFFD84315, "Patient\nShare", 0xFFD84315, 0xFFFBE9E7),
            "The bill asks you to pay more than your insurer's Explanation of Benefits says you owe for "
            "these services. A provider may not bill you beyond the patient responsibility on the EOB.",
            "Call the provider's billing office, have the EOB at hand, and ask them to bill the amount "
            "the EOB says you owe."),
        explained(info("DENIED_SERVICE", "Denied Service", "Critical", "DENIED_SERVICE", "block", 0xFF8E24AA,
                      0xFF8E24AA, "Denied", 0xFF8E24AA, 0xFFF3E5F5),
            "Your insurer denied this service: it allowed and paid nothing, or marked the service or the "
            "claim as denied. Denials are often reversed when they are appealed.",
            "Call your insurer and ask why the service was denied; if you disagree, file an appeal before "
            "the deadline printed on the EOB."),
        explained(info("SERVICE_NOT_ON_EOB", "Service Not on EOB", "Warning", "SERVICE_NOT_ON_EOB", "find_in_page",
                      0xFF00897B, 0xFF00897B, "Not on\nEOB", 0xFF00897B, 0xFFE0F2F1),
            "The bill lists a service that no line of your insurer's Explanation of Benefits shows. The "
            "claim for it may never have been filed.",
            "Ask the provider whether this service was billed to your insurer, and to file it if not, "
            "before you pay for it."),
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
    return FlagTypeInfo {text, text, QStringLiteral("Unknown"), text, QStringLiteral("flag"), grey, grey, QString(),
        rgb(0xFF1A1A1A), rgb(0xFFF9F9FB), false, QString(), QString()};
}
