/*
 * Builds the table of known flag types once and looks records up in it. makeTable fills each
 * record's names, severity, icon and per-view colours through info, then adds the patient-facing
 * explanation through explained. known returns that table and writtenByAudit the type names an
 * audit can write. find returns the matching record, or a grey fallback record for any other type
 * text.
 */
#include "models/flag_type_table.h"

namespace {

// fromRgb ignores the top (alpha) byte of the QRgb value and gives an opaque colour.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

std::vector<FlagTypeInfo> makeTable()
{
    // Every record made here is marked known and gets empty explanations, which explained then
    // fills. The type, titles, icon and chart label are read as Latin-1.
    auto info = [](const char *type, const char *title, const char *severity, const char *notificationTitle,
                    const char *icon, QRgb card, QRgb chart, const char *chartLabel, QRgb report, QRgb reportRow) {
        return FlagTypeInfo {QString::fromLatin1(type), QString::fromLatin1(title), QString::fromLatin1(severity),
            QString::fromLatin1(notificationTitle), QString::fromLatin1(icon), rgb(card), rgb(chart),
            QString::fromLatin1(chartLabel), rgb(report), rgb(reportRow), true, QString(), QString()};
    };
    // Takes the record by value and returns the changed copy; the explanation texts are read as
    // UTF-8.
    auto explained = [](FlagTypeInfo base, const char *why, const char *whatToDo) {
        base.why = QString::fromUtf8(why);
        base.whatToDo = QString::fromUtf8(whatToDo);
        return base;
    };
    // Ten records. Each type string is the exact key find compares against, so renaming one makes
    // find treat the old text as unknown and give it the grey fallback.
    return {
        explained(info("MISSING_EOB", "Missing EOB", "Warning", "Missing EOB", "warning_amber", 0xFFFFA000, 0xFFFFA000,
                      "Missing\nEOB", 0xFFFFA000, 0xFFFFF3E0),
            "No Explanation of Benefits (EOB) from your insurer was found within three days of this bill's "
            "service date. Without it you cannot tell what your insurer paid or what you really owe.",
            "Upload the EOB for this visit if you have it. If you have none, ask your insurer whether it "
            "received the claim, and wait for the EOB before you pay the bill."),
        explained(info("AMOUNT_MISMATCH", "Amount Mismatch", "Critical", "Amount Mismatch", "error_outline", 0xFFE53935,
                      0xFFE53935, "Amount\nMismatch", 0xFFE53935, 0xFFFFEBEE),
            "The amount on the bill differs from the amount on your insurer's EOB for the same visit.",
            "Call the provider's billing office with the EOB at hand and ask them to explain the difference "
            "or correct the bill."),
        explained(info("EOB_MISMATCH", "EOB Mismatch", "Warning", "EOB Mismatch", "compare_arrows", 0xFFEACF74,
                      0xFFFFB74D, "EOB\nMismatch", 0xFFE53935, 0xFFFFEBEE),
            "The amount billed differs from what your insurer's EOB shows for the same visit by more than "
            "rounding.",
            "Compare the bill with the EOB line by line. Ask the provider's billing office to correct the "
            "bill, or your insurer to correct the EOB, before you pay."),
        explained(info("DUPLICATE", "Duplicate", "Warning", "Duplicate", "file_copy", 0xFF6BA7F2, 0xFF6BA7F2,
                      "Duplicate", 0xFF42A5F5, 0xFFE3F2FD),
            "Another bill from within three days has the same description. The same service may have been "
            "billed twice.",
            "Open the bills listed here and compare them. If they are for the same service, ask the provider "
            "to remove the copy, and pay only once."),
        explained(info("DUPLICATE_SUSPECT", "Duplicate Suspect", "Moderate", "Duplicate Suspect", "file_copy",
                      0xFF97BAD4, 0xFF42A5F5, "Duplicate\nSuspect", 0xFF42A5F5, 0xFFE3F2FD),
            "This bill looks much like another one. The same service may have been billed twice.",
            "Open the bills listed here and compare them. If they are for the same service, ask the provider "
            "to remove the copy, and pay only once."),
        explained(info("DOUBLE_CHARGE", "Double Charge", "Critical", "Double Charge", "currency_exchange", 0xFFCB5A51,
                      0xFFFF5252, "Double\nCharge", 0xFFE53935, 0xFFFFEBEE),
            "Bills from within three days of each other ask for exactly the same amount. That can be one "
            "charge entered twice.",
            "Check whether these bills are for different services. If they are not, ask the provider's "
            "billing office to remove the double charge, and pay only once."),
        explained(info("UNBUNDLING_SUSPECT", "Unbundling Suspect", "Moderate", "Unbundling Suspect", "rule", 0xFF1F324F,
                      0xFF1F324F, "Unbundling", 0xFF7B61FF, 0xFFF3F0FF),
            "Two procedure codes on this bill are ones that billing rules say should not be charged "
            "separately for the same day, because one is usually part of the other. Billing them apart "
            "(\"unbundling\") can make a visit cost more than it should.",
            "Ask the provider's billing office whether both codes were really separate services. If they "
            "were not, ask for a corrected bill that charges the combined service only; your insurer can "
            "review it too."),
        explained(info("PATIENT_SHARE_MISMATCH", "Patient Share Mismatch", "Critical", "Patient Share Mismatch",
                      "money_off", 0xFFD84315, 0xFFD84315, "Patient\nShare", 0xFFD84315, 0xFFFBE9E7),
            "The bill asks you to pay more than your insurer's Explanation of Benefits says you owe for "
            "these services. A provider may not bill you beyond the patient responsibility on the EOB.",
            "Call the provider's billing office, have the EOB at hand, and ask them to bill the amount "
            "the EOB says you owe."),
        explained(info("DENIED_SERVICE", "Denied Service", "Critical", "Denied Service", "block", 0xFF8E24AA,
                      0xFF8E24AA, "Denied", 0xFF8E24AA, 0xFFF3E5F5),
            "Your insurer denied this service: it allowed and paid nothing, or marked the service or the "
            "claim as denied. Denials are often reversed when they are appealed.",
            "Call your insurer and ask why the service was denied; if you disagree, file an appeal before "
            "the deadline printed on the EOB."),
        explained(info("SERVICE_NOT_ON_EOB", "Service Not on EOB", "Warning", "Service Not on EOB", "find_in_page",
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
    // The function-local static is built on the first call only, and since C++11 its
    // initialisation is thread-safe. Every caller shares the one vector.
    static const std::vector<FlagTypeInfo> table = makeTable();
    return table;
}

// Lists eight of the ten known types, in known()'s order, with the two read-only types left out.
const std::vector<QString> &FlagTypeTable::writtenByAudit()
{
    // Amount Mismatch and Duplicate Suspect are only read, from stores of older versions.
    static const std::vector<QString> types {QStringLiteral("MISSING_EOB"), QStringLiteral("EOB_MISMATCH"),
        QStringLiteral("DUPLICATE"), QStringLiteral("DOUBLE_CHARGE"), QStringLiteral("UNBUNDLING_SUSPECT"),
        QStringLiteral("PATIENT_SHARE_MISMATCH"), QStringLiteral("DENIED_SERVICE"),
        QStringLiteral("SERVICE_NOT_ON_EOB")};
    return types;
}

FlagTypeInfo FlagTypeTable::find(QStringView type)
{
    // A linear scan over the records with an exact, case-sensitive comparison, so "missing_eob" is
    // not found. The match is returned as a copy.
    for (const FlagTypeInfo &info : known()) {
        if (info.type == type)
            return info;
    }
    // For "FOO", the result has type, title and notification title "FOO", icon "flag", grey card
    // and chart colours, no chart label, empty explanations and known set to false.
    const QString text = type.toString();
    const QColor grey = rgb(0xFF9E9E9E);
    return FlagTypeInfo {text, text, QStringLiteral("Unknown"), text, QStringLiteral("flag"), grey, grey, QString(),
        rgb(0xFF1A1A1A), rgb(0xFFF9F9FB), false, QString(), QString()};
}
