#pragma once

#include "models/file_item.h"
#include "services/editing/document_edit.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class FileItemService;

/// Stores the user's corrections of a document: the fields given replace the stored ones and are
/// marked as the user's, a new service date moves the document to that date's visit, and a new
/// kind stores it as the other kind with its fields as they stand (no reading of its text). The
/// next audit reads the corrected fields.
class DocumentEditService {
public:
    explicit DocumentEditService(FileItemService &files) : m_files(files) { }

    /// The document as stored after the edit (its id changes with its kind); none when the id
    /// names no document. Throws AppException for a batch, which has no fields of its own, and
    /// passes store failures on; nothing is changed then.
    QCoro::Task<std::optional<FileItem>> edit(QString id, DocumentEdit edit);

    /// The item with the edit applied, not stored.
    static FileItem edited(const FileItem &item, const DocumentEdit &edit);

private:
    FileItemService &m_files;
};
