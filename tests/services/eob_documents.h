/*
 * Builds three sample explanations of benefits as text lines, each paired with the values a reader
 * is expected to pull out of it, and renders a line list as a wide PNG or a one-page PDF for
 * recognition tests. Each factory returns a fresh EobDocument with amounts in cents. allLayouts
 * gathers the three in a fixed order: summary, line-item, denial.
 */
#pragma once

// Explanations of benefits for tests and benchmarks, in three layouts insurers use: a summary
// with labelled totals, a table of several services with a total row, and a denial that paid
// nothing. Each comes with what a reader must find in it.

#include "ocr_documents.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace eob_documents {

// One layout's rendered lines plus the values extraction must recover. The factories fill this
// aggregate by position, so reordering or inserting a member moves every later value into the
// wrong field without a compile error.
struct EobDocument {
    QString name;
    QStringList lines;
    // Expected fields.
    QString provider;
    QDate serviceDate;
    QString payer;
    // Whole cents: the summary's "$896.00" billed is expected as 89600, and "$1,850.00" in the
    // denial as 185000.
    std::optional<qint64> billed, allowed, planPaid, patientResponsibility;
    QString claimNumber;
    // Rows in the document's service table: zero for the summary, which has no table, three for
    // the line-item table and one for the denial.
    int serviceLines = 0;
};

inline EobDocument summaryEob()
{
    return EobDocument {
        QStringLiteral("summary"),
        {QStringLiteral("Blue Harbor Health Plan"), QStringLiteral("EXPLANATION OF BENEFITS"),
            QStringLiteral("THIS IS NOT A BILL"), QString(), QStringLiteral("Member: Jordan A. Smith"),
            QStringLiteral("Claim Number: CLM2024031788"), QStringLiteral("Provider: Riverside Medical Center"),
            QStringLiteral("Date of Service: 03/07/2024"), QString(), QStringLiteral("Amount Billed: $896.00"),
            QStringLiteral("Allowed Amount: $640.00"), QStringLiteral("Plan Paid: $512.30"),
            QStringLiteral("Patient Responsibility: $127.70"), QString(),
            QStringLiteral("Questions? Call 1-800-555-0199")},
        QStringLiteral("Riverside Medical Center"),
        QDate(2024, 3, 7),
        QStringLiteral("Blue Harbor Health Plan"),
        89600,
        64000,
        51230,
        12770,
        QStringLiteral("CLM2024031788"),
        0,
    };
}

// The expected figures are the Total row, which is each column's sum; for billed, 220 + 45 + 60 =
// 325.00, so 32500 cents. The table has three service rows, matching serviceLines.
inline EobDocument lineItemEob()
{
    return EobDocument {
        QStringLiteral("line-item"),
        {QStringLiteral("Summit Mutual Insurance"), QStringLiteral("Explanation of Benefits - This is not a bill"),
            QStringLiteral("Claim #: 7781-22-0419"), QStringLiteral("Payer: Summit Mutual Insurance"),
            QStringLiteral("Provider: Lakeside Family Practice"), QString(),
            QStringLiteral("Date Code Service Billed Allowed Plan Paid You Owe"),
            QStringLiteral("04/02/2024 99214 Office visit $220.00 $150.00 $120.00 $30.00"),
            QStringLiteral("04/02/2024 81001 Urinalysis $45.00 $20.00 $20.00 $0.00"),
            QStringLiteral("04/02/2024 87880 Strep test $60.00 $35.00 $28.00 $7.00"),
            QStringLiteral("Total $325.00 $205.00 $168.00 $37.00")},
        QStringLiteral("Lakeside Family Practice"),
        QDate(2024, 4, 2),
        QStringLiteral("Summit Mutual Insurance"),
        32500,
        20500,
        16800,
        3700,
        QStringLiteral("7781-22-0419"),
        3,
    };
}

// A denied claim: allowed and plan paid are both zero and the whole charge falls to the patient,
// so billed and patientResponsibility are both 185000.
inline EobDocument denialEob()
{
    return EobDocument {
        QStringLiteral("denial"),
        {QStringLiteral("Crescent Health Insurance Co."), QStringLiteral("EXPLANATION OF BENEFITS"), QString(),
            QStringLiteral("Claim Number: CH55012"), QStringLiteral("Provider: North Valley Imaging"),
            QStringLiteral("Date of Service: 05/14/2024"), QString(),
            QStringLiteral("Service Code Billed Allowed Plan Paid You Owe"),
            QStringLiteral("MRI lumbar spine 72148 $1,850.00 $0.00 $0.00 $1,850.00"), QString(),
            QStringLiteral("Claim denied: prior authorization was not obtained."),
            QStringLiteral("Total Plan Paid: $0.00")},
        QStringLiteral("North Valley Imaging"),
        QDate(2024, 5, 14),
        QStringLiteral("Crescent Health Insurance Co."),
        185000,
        0,
        0,
        185000,
        QStringLiteral("CH55012"),
        1,
    };
}

// Returns copies in a fixed order, so tests can index or loop over the layouts.
inline std::vector<EobDocument> allLayouts()
{
    return {summaryEob(), lineItemEob(), denialEob()};
}

/// A scan-like PNG wide enough for a service table's rows.
inline bool writeWidePng(const QString &path, const QStringList &lines)
{
    // Height grows with the line count: a 120 px margin plus 70 px per line, so 12 lines give 960
    // px. The 2300 px width is what lets a full table row fit on one line at 40 px type.
    QImage image(2300, 120 + 70 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // First baseline at 90 px; each later line sits 70 px lower, the same step the image height
    // allows for.
    int y = 90;
    for (const QString &line : lines) {
        painter.drawText(60, y, line);
        y += 70;
    }
    // Painting must end before the image is saved; the return value is whether the PNG could be
    // written.
    painter.end();
    return image.save(path, "PNG");
}

/// A one-page A4 PDF in type small enough for a service table's rows.
inline bool writePdf(const QString &path, const QStringList &lines)
{
    // All lines go on a single page at size 12.
    return ocr_documents::writeTextPdf(path, {lines}, 12);
}

} // namespace eob_documents
