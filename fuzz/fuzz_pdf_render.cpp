// The render worker's open, page count and render path, in process.
#include "render/pdf_render_worker.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
// One temporary folder for the whole process; each input overwrites the same file in it.
QString inputPath()
{
    static QTemporaryDir dir;
    return dir.path() + QStringLiteral("/input.pdf");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Created once, before any input, and kept for the life of the process.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // The scope closes the file, so its bytes are written before the worker opens it.
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    PdfRenderWorker worker;
    // A non-empty text is an open error, and such inputs end here.
    if (!worker.open(inputPath()).isEmpty())
        return 0;
    const int pages = worker.pageCount();
    // At most the first two pages, to keep each input short.
    for (int page = 1; page <= std::min(pages, 2); ++page) {
        const std::optional<QSizeF> points = worker.pageSize(page);
        // Every page within the reported count must give a size.
        if (!points)
            __builtin_trap();
        // A low resolution keeps each run short; the pixel cap holds at any resolution.
        if (PdfRenderWorker::renderSize(*points, 2400).width()
                * qint64(PdfRenderWorker::renderSize(*points, 2400).height())
            > PdfRenderWorker::kMaxPagePixels)
            __builtin_trap();
        // The render's image, size and error are thrown away; only crashes and sanitizer reports
        // count.
        QSize size;
        QString error;
        (void)worker.renderPng(page, 12, false, &size, &error);
    }
    return 0;
}
