/*
 * Applies a user's DocumentEdit to a stored document: edited builds the changed item without
 * storing it, and edit looks the item up, refuses batches, and stores the result through
 * DocumentKindService::convertItem, so an in-place update and a change of kind take the same path.
 */
#include "services/editing/document_edit_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/documents/file_item_service.h"
#include "services/parsing/document_kind_service.h"

FileItem DocumentEditService::edited(const FileItem &item, const DocumentEdit &edit)
{
    FileItem::Changes changes;
    changes.parsed = edit.applyTo(item.parsed());
    // Without a given date the item keeps its stored service date.
    if (edit.serviceDate)
        changes.serviceDate = *edit.serviceDate;
    return item.copyWith(changes);
}

QCoro::Task<std::optional<FileItem>> DocumentEditService::edit(QString id, DocumentEdit edit)
{
    auto finding = m_files.getItemById(id);
    const std::optional<FileItem> stored = co_await finding;
    if (!stored)
        co_return std::nullopt;
    // Both the stored flag and the path form are checked, so an upload of several files is refused
    // when either one marks it.
    if (stored->isBatch() || FileItem::isBatchPath(stored->path()))
        throw AppException(
            QStringLiteral("An upload of several files has no fields of its own; correct its documents instead."));
    // An empty edit returns the stored item with no write and no log line.
    if (edit.isEmpty())
        co_return stored;

    const FileItem changed = edited(*stored, edit);
    // With no kind in the edit the stored kind is passed, which keeps convertItem on its in-place
    // path.
    const DocumentKind kind = edit.kind.value_or(stored->kind());
    DocumentKindService kinds(m_files);
    // convertItem updates in place when the kind stays.
    auto storing = kinds.convertItem(changed, kind);
    const FileItem result = co_await storing;
    DebugLog::write(QStringLiteral("✅ Document ") + id + QStringLiteral(" corrected by the user: ")
        + edit.givenFields().join(QStringLiteral(", ")));
    co_return result;
}
