// Writes a small set of made-up medical bills and an EOB as PNG and PDF files, for trying the
// program, for the package test and for the README's screenshots.
// Usage: tallywick_sample_documents OUTPUT_DIR
#include "sample_documents.h"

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
    for (const sample_documents::Document &d : sample_documents::all()) {
        const QString path = out.filePath(d.fileName);
        if (!sample_documents::write(d, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
