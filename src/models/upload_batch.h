#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// The progress of one multi-file upload. Mutable: the upload pipeline updates it in place.
class UploadBatch {
public:
    /// A fresh batch over the given files with a new UUID as id.
    explicit UploadBatch(QStringList files);
    UploadBatch(QString id, QStringList files);

    const QString &id() const { return m_id; }
    const QStringList &files() const { return m_files; }
    double totalSizeMB() const { return m_totalSizeMB; }
    double progress() const { return m_progress; }
    bool isComplete() const { return m_isComplete; }
    bool hasError() const { return m_hasError; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    int processedCount() const { return m_processedCount; }

    void updateProgress(int processed, int total);
    void markComplete();
    void markError(const QString &message);

    /// Sum of the files' sizes in bytes / 1048576; a file whose size cannot be read counts 0.
    static double calculateTotalSizeMB(const QStringList &files);

private:
    QString m_id;
    QStringList m_files;
    double m_totalSizeMB = 0;
    double m_progress = 0;
    bool m_isComplete = false;
    bool m_hasError = false;
    std::optional<QString> m_errorMessage;
    int m_processedCount = 0;
};
