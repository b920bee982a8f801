/*
 * Opens a print dialog that does not block the window. When the user accepts it, the PDF's chosen
 * pages are rasterised on a worker thread, and the images are then painted onto the printer on the
 * application's thread. The printer is held by a shared pointer captured by both callbacks, so it
 * outlives the dialog, which deletes itself when closed.
 */
#include "ui/findings/pdf_print_job.h"

#include "base/debug_log.h"

#include <QCoreApplication>
#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <vector>

namespace {
// Uses the print dialog's 1-based page range, where 0 at either end means the first or the last
// page. Returns an empty list when the file does not load.
std::vector<QImage> renderPages(const QString &path, int dpi, int fromPage, int toPage)
{
    std::vector<QImage> pages;
    QPdfDocument document;
    document.load(path);
    if (document.status() != QPdfDocument::Status::Ready)
        return pages;
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    // The end is clamped to the page count: pages 2 to 9 of a 5-page file render indexes 1 to 4.
    const int last = toPage > 0 ? std::min(toPage, document.pageCount()) : document.pageCount();
    for (int i = first; i < last; ++i) {
        const QSizeF points = document.pagePointSize(i);
        // PDF sizes are in points of 1/72 inch, so a 612×792 point page at 300 dpi becomes
        // 2550×3300 pixels.
        const QSize pixels = (points * dpi / 72.0).toSize();
        pages.push_back(document.render(i, pixels));
    }
    return pages;
}
} // namespace

void PdfPrintJob::start(QWidget *parent, const QString &pdfPath)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("Tallywick summary"));
    auto *dialog = new QPrintDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, pdfPath] {
        // Capping at 300 dpi bounds the size of each rendered image on high-resolution printers.
        const int dpi = std::min(printer->resolution(), 300);
        const int from = printer->fromPage();
        const int to = printer->toPage();
        auto future = QtConcurrent::run([pdfPath, dpi, from, to] { return renderPages(pdfPath, dpi, from, to); });
        // The continuation is delivered on qApp's thread, so painting on the printer happens there
        // and not on the worker.
        future.then(qApp, [printer](std::vector<QImage> pages) {
            if (pages.empty()) {
                DebugLog::write(QStringLiteral("❌ Nothing to print"));
                return;
            }
            QPainter painter;
            if (!painter.begin(printer.get())) {
                DebugLog::write(QStringLiteral("❌ Could not start printing"));
                return;
            }
            for (size_t i = 0; i < pages.size(); ++i) {
                if (i > 0)
                    printer->newPage();
                const QRect target = painter.viewport();
                // Each image is scaled to fit the painter's viewport with its aspect ratio kept,
                // and drawn from the top-left corner.
                const QSize fitted = pages[i].size().scaled(target.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRect(target.topLeft(), fitted), pages[i]);
            }
            painter.end();
        });
    });
    dialog->open();
}
