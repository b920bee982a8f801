#pragma once

// The made-up documents of the sample tool: bills and an EOB, with what each asks the patient to
// pay, so that a tool confirming them can type the amount a person reads off the page.

#include "services/eob_documents.h"
#include "services/ocr_documents.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace sample_documents {

struct Document {
    QString fileName;
    QStringList lines;
    qint64 amountDueCents;
    bool eob = false;
};

inline std::vector<Document> all()
{
    return {
        {QStringLiteral("city-clinic-visit.png"),
            {QStringLiteral("CITY CLINIC"), QStringLiteral("Patient statement"),
                QStringLiteral("Date of service: 03/01/2024"), QStringLiteral("CPT 99213 Office visit"),
                QStringLiteral("Amount due: $145.00")},
            14500},
        {QStringLiteral("city-clinic-visit-again.png"),
            {QStringLiteral("CITY CLINIC"), QStringLiteral("Patient statement"),
                QStringLiteral("Date of service: 03/02/2024"), QStringLiteral("CPT 99213 Office visit"),
                QStringLiteral("Amount due: $145.00")},
            14500},
        {QStringLiteral("valley-lab-panel.pdf"),
            {QStringLiteral("VALLEY LAB"), QStringLiteral("Invoice"), QStringLiteral("Service date: 03/08/2024"),
                QStringLiteral("CPT 80053 Comprehensive metabolic panel"),
                QStringLiteral("CPT 80048 Basic metabolic panel"), QStringLiteral("Total: $212.40")},
            21240},
        {QStringLiteral("riverside-imaging.pdf"),
            {QStringLiteral("RIVERSIDE IMAGING"), QStringLiteral("Bill"), QStringLiteral("Date of service: 04/12/2024"),
                QStringLiteral("CPT 73030 X-ray shoulder"), QStringLiteral("Balance: $320.00")},
            32000},
        {QStringLiteral("city-clinic-eob.png"),
            {QStringLiteral("Blue Harbor Health Plan"), QStringLiteral("EXPLANATION OF BENEFITS"),
                QStringLiteral("THIS IS NOT A BILL"), QString(), QStringLiteral("Member: Jordan A. Smith"),
                QStringLiteral("Claim Number: CLM2024030155"), QStringLiteral("Provider: City Clinic"),
                QStringLiteral("Date of Service: 03/01/2024"), QString(), QStringLiteral("Amount Billed: $145.00"),
                QStringLiteral("Allowed Amount: $98.00"), QStringLiteral("Plan Paid: $78.40"),
                QStringLiteral("Patient Responsibility: $19.60")},
            1960, true},
    };
}

/// Writes one document as its file name says (PNG or PDF); false when it cannot.
inline bool write(const Document &d, const QString &path)
{
    if (path.endsWith(QLatin1String(".pdf")))
        return ocr_documents::writeTextPdf(path, {d.lines}, 20);
    return d.eob ? eob_documents::writeWidePng(path, d.lines) : ocr_documents::writeTextPng(path, d.lines);
}

} // namespace sample_documents
