#pragma once

#include <QPainter>
#include <QSaveFile>
#include <QString>

#include <memory>

class QPaintDevice;
class QPdfWriter;

/// A PDF file being written, A4 portrait without margins: pages go to a temporary file that
/// replaces the target only when finish() succeeds. Throws AppException when it cannot write.
class PdfOutput {
public:
    /// Device units per inch; fine enough that text metrics are unhinted.
    static constexpr int kResolution = 1200;

    explicit PdfOutput(const QString &path);
    ~PdfOutput();
    PdfOutput(const PdfOutput &) = delete;
    PdfOutput &operator=(const PdfOutput &) = delete;

    QPaintDevice *device();
    QPainter &painter() { return m_painter; }
    static constexpr qreal unitsPerPoint() { return qreal(kResolution) / 72.0; }

    /// Starts the next page (the first call uses the page the file starts with).
    void newPage();
    void finish();

private:
    QString m_path;
    QSaveFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_pages = 0;
};
