// Writes a small set of made-up medical bills and an EOB as PNG and PDF files, for trying the
// program, for the package test and for the README's screenshots.
// Usage: tallywick_sample_documents OUTPUT_DIR
#include "services/ocr_documents.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tallywick_sample_documents OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(args.at(1));
    QDir().mkpath(out.path());
    struct Document {
        const char *name;
        QStringList lines;
    };
    const Document documents[] = {
        {"city-clinic-visit.png",
         {QStringLiteral("CITY CLINIC"), QStringLiteral("Patient statement"), QStringLiteral("Date of service: 03/01/2024"),
          QStringLiteral("CPT 99213 Office visit"), QStringLiteral("Amount due: $145.00")}},
        {"city-clinic-visit-again.png",
         {QStringLiteral("CITY CLINIC"), QStringLiteral("Patient statement"), QStringLiteral("Date of service: 03/02/2024"),
          QStringLiteral("CPT 99213 Office visit"), QStringLiteral("Amount due: $145.00")}},
        {"valley-lab-panel.pdf",
         {QStringLiteral("VALLEY LAB"), QStringLiteral("Invoice"), QStringLiteral("Service date: 03/08/2024"),
          QStringLiteral("CPT 80053 Comprehensive metabolic panel"), QStringLiteral("CPT 80048 Basic metabolic panel"),
          QStringLiteral("Total: $212.40")}},
        {"riverside-imaging.pdf",
         {QStringLiteral("RIVERSIDE IMAGING"), QStringLiteral("Bill"), QStringLiteral("Date of service: 04/12/2024"),
          QStringLiteral("CPT 73030 X-ray shoulder"), QStringLiteral("Balance: $320.00")}},
    };
    for (const Document &d : documents) {
        const QString path = out.filePath(QString::fromLatin1(d.name));
        const bool ok = path.endsWith(QLatin1String(".pdf")) ? ocr_documents::writeTextPdf(path, {d.lines}, 20)
                                                               : ocr_documents::writeTextPng(path, d.lines);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
