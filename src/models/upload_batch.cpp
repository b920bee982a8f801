/*
 * Tracks one upload's progress in place. The constructors record the files and measure their total
 * size once. updateProgress sets the count and the fraction done. markComplete and markError both
 * end the batch; hasError tells a failed end from a finished one.
 */
#include "models/upload_batch.h"

#include <QFileInfo>
#include <QUuid>

UploadBatch::UploadBatch(QStringList files)
    : UploadBatch(QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(files))
{
}

UploadBatch::UploadBatch(QString id, QStringList files)
    : m_id(std::move(id)), m_files(std::move(files)), m_totalSizeMB(calculateTotalSizeMB(m_files))
{
}

void UploadBatch::updateProgress(int processed, int total)
{
    m_processedCount = processed;
    // A total below 1 gives 0 rather than a division by zero; 3 of 4 gives 0.75, and reaching 1.0
    // marks the batch complete.
    m_progress = total < 1 ? 0.0 : double(processed) / double(total);
    if (m_progress >= 1.0)
        m_isComplete = true;
}

void UploadBatch::markComplete()
{
    m_isComplete = true;
    m_progress = 1.0;
    // The count is set to the number of files, whatever was counted before.
    m_processedCount = int(m_files.size());
}

void UploadBatch::markError(const QString &message)
{
    m_hasError = true;
    m_errorMessage = message;
    // An error ends the batch but leaves progress and count as they were.
    m_isComplete = true;
}

double UploadBatch::calculateTotalSizeMB(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.isFile())
            bytes += info.size();
    }
    // 1048576 is 2^20, so a single 3 MiB file gives 3.0; missing paths and folders add nothing.
    return double(bytes) / 1048576.0;
}
