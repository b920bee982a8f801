#pragma once

#include "models/document_kind.h"
#include "models/parsed_fields.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

/// One uploaded document, or one multi-file batch, as the dashboard shows it. Immutable value.
class FileItem {
public:
    struct Fields {
        QString id;
        QString name;
        QString type; // "pdf", "image", "other" or "batch"
        QString path; // the vault copy, or "batch://" + batch id
        QDate serviceDate;
        QDateTime uploadDate;
        int views = 0;
        std::optional<QString> rawText;
        std::optional<ParsedFields> parsed;
        std::optional<QString> batchId;
        std::optional<QStringList> batchFileIds;
        /// A bill (a bills_local row) or an explanation of benefits (an eobs_local row).
        DocumentKind kind = DocumentKind::Bill;
        bool operator==(const Fields &) const = default;
    };
    /// The fields copyWith may replace; none keeps the old value.
    struct Changes {
        std::optional<QString> id;
        std::optional<ParsedFields> parsed;
        std::optional<QString> rawText;
        std::optional<QDate> serviceDate;
    };

    FileItem() = default;
    explicit FileItem(Fields fields) : m_f(std::move(fields)) { }

    const QString &id() const { return m_f.id; }
    const QString &name() const { return m_f.name; }
    const QString &type() const { return m_f.type; }
    const QString &path() const { return m_f.path; }
    const QDate &serviceDate() const { return m_f.serviceDate; }
    const QDateTime &uploadDate() const { return m_f.uploadDate; }
    int views() const { return m_f.views; }
    const std::optional<QString> &rawText() const { return m_f.rawText; }
    const std::optional<ParsedFields> &parsed() const { return m_f.parsed; }
    const std::optional<QString> &batchId() const { return m_f.batchId; }
    const std::optional<QStringList> &batchFileIds() const { return m_f.batchFileIds; }
    DocumentKind kind() const { return m_f.kind; }
    bool isEob() const { return m_f.kind == DocumentKind::Eob; }
    const Fields &fields() const { return m_f; }

    bool isBatch() const;
    bool hasOcrText() const;

    FileItem copyWith(const Changes &changes) const;

    /// "pdf", "image" or "other" from the text after the file name's last full stop.
    static QString kindForFileName(const QString &fileName);
    /// "batch://" + batchId.
    static QString batchPathFor(const QString &batchId);
    static bool isBatchPath(const QString &path);
    /// The name of an item read back from the store: the last segment of its stored path. Batch
    /// paths split on "/"; document paths on both "/" and "\" so that paths of either platform
    /// give the file name.
    static QString nameFromStoredPath(const QString &path);

    bool operator==(const FileItem &) const = default;

private:
    Fields m_f;
};
