// tallywick-render: opens one PDF and renders its pages on request (see PdfRenderWorker). The
// program that starts it gives it a memory cap and kills it when a page takes too long. Given "-"
// for the file, it reads the file's path from its first line of input, so that a worker can be
// started before a document is asked for.
#include "platform/process_limits.h"
#include "render/pdf_render_worker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    ProcessLimits::endWithParent();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    while (args.size() > 1 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const qint64 value = args.takeFirst().toLongLong();
        if (option == QLatin1String("--memory-mb")) {
#ifndef TALLYWICK_SANITIZE
            // The address sanitizer reserves terabytes of address space up front.
            ProcessLimits::limitMemory(value * 1024 * 1024);
#endif
        } else if (option == QLatin1String("--cpu-seconds"))
            ProcessLimits::limitCpuSeconds(int(value));
    }
    if (args.size() != 1) {
        std::fputs("error usage: tallywick-render [--memory-mb N] [--cpu-seconds N] FILE|-\n", stdout);
        return 2;
    }
    // The engine is set up before the file is known, so that a worker started ahead has paid for
    // it by the time its file comes.
    PdfRenderWorker worker;
    QString path = args.first();
    if (path == QLatin1String("-")) {
        // Started ahead of need: the file comes as the first line of input.
        QByteArray line;
        for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
            line.append(char(c));
        path = QString::fromUtf8(line);
    }
    const QString error = worker.open(path);
    if (!error.isEmpty()) {
        std::fprintf(stdout, "error %s\n", error.toUtf8().constData());
        return 1;
    }
    std::fprintf(stdout, "pages %d\n", worker.pageCount());
    std::fflush(stdout);
    return worker.serve(stdin, stdout);
}
