#pragma once

#include "models/document_kind.h"
#include "models/file_item.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class FileItemService;

/// Turns a stored document into the other kind: a bill into an explanation of benefits or back,
/// without running OCR again. Works on the same database as the file item service it is given.
class DocumentKindService {
public:
    explicit DocumentKindService(FileItemService &files) : m_files(files) { }

    /// Stores the item as a document of `kind`, with its fields as they stand: in one transaction
    /// the visit is upserted, a row of the new kind is inserted and the old row (with a bill's
    /// flags) is deleted. The vault copy stays where it is. Returns the item with its new id and
    /// kind; an item already of that kind is updated in place. Throws AppException for a batch
    /// document and for an id that names no stored document.
    QCoro::Task<FileItem> convertItem(FileItem item, DocumentKind kind);

    /// The document card's action: the stored document's fields are read again from its stored
    /// text by the rules of the new kind; where those find nothing, the current fields stay.
    /// None when the id names no document.
    QCoro::Task<std::optional<FileItem>> changeItemKind(QString id, DocumentKind kind);

    /// The fields of a stored text read as `kind`, the given ones filling what the rules miss.
    static ParsedFields reread(const QString &text, DocumentKind kind, const std::optional<ParsedFields> &current);

private:
    FileItemService &m_files;
};
