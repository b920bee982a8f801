#pragma once

#include <QString>

class QWidget;

/// Prints a PDF file through the system print dialog. The dialog does not block the window; the
/// pages are rasterised on a worker thread at the printer's resolution and only placed on the
/// printer's pages here.
class PdfPrintJob {
public:
    static void start(QWidget *parent, const QString &pdfPath);
};
