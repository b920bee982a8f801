/*
 * Writes a PDF through a QPainter into a QSaveFile. The constructor opens the temporary file,
 * limits it to its owner, sets up an A4 portrait writer without margins, and starts painting.
 * Callers draw with painter(), calling newPage() before each page. finish() ends painting and
 * commits the file, so the target path is replaced only when finish() succeeds. A failure at any
 * step throws AppException.
 */
#include "services/pdf/pdf_output.h"

#include "base/app_exception.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

PdfOutput::PdfOutput(const QString &path) : m_path(path), m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw AppException(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
            + m_file.errorString());
    // A summary lists medical findings: readable by its owner only, whatever the umask.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_writer = std::make_unique<QPdfWriter>(&m_file);
    m_writer->setResolution(kResolution);
    m_writer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    m_writer->setCreator(QStringLiteral("Tallywick"));
    m_writer->setTitle(QStringLiteral("Tallywick - Audit Summary"));
    if (!m_painter.begin(m_writer.get()))
        throw AppException(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path));
    m_painter.setRenderHint(QPainter::Antialiasing);
}

// An unfinished file is dropped: QSaveFile discards its temporary file.
PdfOutput::~PdfOutput() = default;

QPaintDevice *PdfOutput::device()
{
    return m_writer.get();
}

void PdfOutput::newPage()
{
    // The writer already holds one page when it is made, so the first call only counts it. Later
    // calls add a real page: three calls give three pages but only two page breaks.
    if (m_pages++ > 0)
        m_writer->newPage();
}

void PdfOutput::finish()
{
    // Painting must end before the commit so the writer has put the whole document into the
    // temporary file.
    m_painter.end();
    if (!m_file.commit())
        throw AppException(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(m_path) + QStringLiteral(": ")
            + m_file.errorString());
}
