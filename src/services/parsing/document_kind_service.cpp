/*
 * Switches a stored document between bill and EOB. changeItemKind loads the item, rereads its OCR
 * text under the new kind's rules while keeping the user's corrections, then hands it to
 * convertItem. convertItem, inside one database transaction, deletes the old bill or EOB row,
 * links the visit, inserts a row of the new kind and renames the item in any batch listing, then
 * returns the item under its new id.
 */
#include "services/parsing/document_kind_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "database/sql_connection.h"
#include "services/documents/eob_item_store.h"
#include "services/documents/file_item_service.h"
#include "services/parsing/eob_field_extractor.h"
#include "services/parsing/parsing_service.h"

#include <QCoro/QCoroFuture>

#include <nlohmann/json.hpp>

namespace {

// The reread value when present, else the current one.
template <typename T> std::optional<T> either(const std::optional<T> &preferred, const std::optional<T> &fallback)
{
    return preferred ? preferred : fallback;
}

/// The batch document lists its members by id; a member that changed its kind has a new one.
void renameBatchMember(SqlConnection &c, const QString &batchId, const QString &oldId, const QString &newId)
{
    using Json = nlohmann::json;
    const auto batches
        = Tables::selectBills(c, QStringLiteral("\"batch_id\" = ? AND \"batch_file_ids_json\" IS NOT NULL"), {batchId});
    for (const BillsLocalData &batch : batches) {
        const QByteArray utf8 = batch.batchFileIdsJson->toUtf8();
        // Parsed without exceptions, so malformed JSON gives a discarded value that fails is_array
        // and the row is skipped.
        Json ids = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
        if (!ids.is_array())
            continue;
        bool renamed = false;
        for (Json &id : ids) {
            // Every entry equal to the old id is replaced, and the row is written back only if at
            // least one was.
            if (id.is_string() && QString::fromStdString(id.get<std::string>()) == oldId) {
                id = newId.toStdString();
                renamed = true;
            }
        }
        // The replace handler substitutes invalid UTF-8 rather than throwing while dumping.
        if (renamed)
            c.execute(QStringLiteral("UPDATE \"bills_local\" SET \"batch_file_ids_json\" = ? WHERE \"id\" = ?"),
                {QString::fromStdString(ids.dump(-1, ' ', false, Json::error_handler_t::replace)), batch.id});
    }
}

} // namespace

ParsedFields DocumentKindService::reread(
    const QString &text, DocumentKind kind, const std::optional<ParsedFields> &current)
{
    const ParsedFields read = kind == DocumentKind::Eob
        ? EobFieldExtractor::parsedFieldsOf(EobFieldExtractor().extract(text))
        : ParsingService().parse(text);
    // Without current fields the fresh read is returned as it is.
    if (!current)
        return read;
    const ParsedFields::Fields &r = read.fields();
    const ParsedFields::Fields &c = current->fields();
    ParsedFields::Fields merged;
    merged.provider = either(r.provider, c.provider);
    // codeType follows whichever side supplied the codes, so the two always come from the same
    // read.
    merged.codeType = r.codes ? r.codeType : c.codeType;
    merged.codes = either(r.codes, c.codes);
    merged.amountCents = either(r.amountCents, c.amountCents);
    merged.detectedDate = either(r.detectedDate, c.detectedDate);
    merged.description = either(r.description, c.description);
    // No visit name comes from the text here, so the current one is kept.
    merged.visitName = c.visitName;
    merged.amountDueCents = either(r.amountDueCents, c.amountDueCents);
    // What the user corrected stays the user's, whatever the rules of the new kind read.
    return current->keepingUserFields(ParsedFields(std::move(merged)));
}

QCoro::Task<FileItem> DocumentKindService::convertItem(FileItem item, DocumentKind kind)
{
    if (item.isBatch() || FileItem::isBatchPath(item.path()))
        throw AppException(QStringLiteral("A batch of documents cannot change its kind; change its documents instead"));
    // An item already of this kind is only updated in place, keeping its id.
    if (item.kind() == kind) {
        auto updating = m_files.updateItem(item);
        co_await updating;
        co_return item;
    }
    m_files.requireDatabase();
    const std::optional<qint64> oldEob = EobItemStore::eobIdOf(item.id());
    bool isNumber = false;
    // An id that EobItemStore recognises is an EOB; any other must parse as a bill row number,
    // else the item is refused.
    const qint64 oldBill = oldEob ? 0 : item.id().toLongLong(&isNumber);
    if (!oldEob && !isNumber)
        throw AppException(QStringLiteral("No stored document with id ") + item.id());

    FileItem::Fields f = item.fields();
    f.kind = kind;
    const FileItem target(f);
    // The lambda captures target and both old ids by value.
    QFuture<qint64> converting = m_files.m_db->transaction([target, oldEob, oldBill](SqlConnection &c) -> qint64 {
        qint64 removed = 0;
        if (oldEob) {
            removed = c.execute(QStringLiteral("DELETE FROM \"eobs_local\" WHERE \"id\" = ?"), {*oldEob});
        } else {
            // A bill's flags, keyed by its bill_id, are deleted before the bill row.
            c.execute(QStringLiteral("DELETE FROM \"flags_local\" WHERE \"bill_id\" = ?"), {oldBill});
            removed = c.execute(QStringLiteral("DELETE FROM \"bills_local\" WHERE \"id\" = ?"), {oldBill});
        }
        // Zero deleted rows means the id had no row; throwing here stops before any insert.
        if (removed == 0)
            throw AppException(QStringLiteral("No stored document with id ") + target.id());
        const QString key = FileItemService::upsertVisit(c, target);
        const qint64 newId = target.isEob() ? Tables::insertEob(c, EobItemStore::eobFromItem(target))
                                            : Tables::insertBill(c, FileItemService::billFromItem(target));
        const QString newItemId = target.isEob() ? EobItemStore::itemId(newId) : QString::number(newId);
        // target still carries the old id, which is what the batch listing holds.
        if (target.batchId())
            renameBatchMember(c, *target.batchId(), target.id(), newItemId);
        DebugLog::write(QStringLiteral("✅ Document ") + target.id() + QStringLiteral(" stored as ")
            + (target.isEob() ? QStringLiteral("EOB") : QStringLiteral("bill")) + QStringLiteral(" with ID: ")
            + QString::number(newId) + QStringLiteral(", linked to visit ") + key);
        return newId;
    });
    const qint64 newId = co_await converting;
    FileItem::Changes changes;
    // The new id takes the form of its kind: an EOB item id or the plain bill number.
    changes.id = target.isEob() ? EobItemStore::itemId(newId) : QString::number(newId);
    co_return target.copyWith(changes);
}

QCoro::Task<std::optional<FileItem>> DocumentKindService::changeItemKind(QString id, DocumentKind kind)
{
    auto finding = m_files.getItemById(id);
    const std::optional<FileItem> stored = co_await finding;
    if (!stored)
        co_return std::nullopt;
    // No reread and no conversion when the kind already matches.
    if (stored->kind() == kind)
        co_return stored;
    FileItem::Changes changes;
    if (stored->hasOcrText()) {
        const ParsedFields fields = reread(*stored->rawText(), kind, stored->parsed());
        changes.parsed = fields;
        // The service date follows a detected date unless the user set it.
        if (fields.detectedDate() && !fields.isUserField(QStringLiteral("serviceDate")))
            changes.serviceDate = fields.detectedDate()->date();
    }
    auto converting = convertItem(stored->copyWith(changes), kind);
    co_return co_await converting;
}
