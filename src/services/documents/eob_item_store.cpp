/*
 * Converts explanation-of-benefits rows into list items and back. Each row keeps one structured
 * JSON object holding the EOB fields, the confirmed parsed fields and the batch id. Item ids carry
 * a prefix that eobIdOf strips to reach the row id, which find, storedFields and update use
 * against eobs_local. refresh and matching work on a pair of parallel containers, rows and items
 * at the same index, which the caller keeps between calls.
 */
#include "services/documents/eob_item_store.h"

#include "database/daos/bills_dao.h"
#include "database/sql_connection.h"
#include "database/stored_path.h"
#include "models/visit_date.h"
#include "services/documents/file_item_service.h"
#include "services/parsing/eob_field_extractor.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

const QString kIdPrefix = QStringLiteral("eob-");

SqlValue sqlText(const std::optional<QString> &text)
{
    return text ? SqlValue(*text) : SqlValue();
}

std::optional<Json> decodeObject(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    // Parsing runs without exceptions, so unparsable text yields a discarded value; is_object
    // rejects it along with any valid JSON that is not an object.
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

bool containsLowered(const std::optional<QString> &text, const QString &lowerQuery)
{
    return text && text->toLower().contains(lowerQuery);
}

} // namespace

QString EobItemStore::itemId(qint64 eobId)
{
    return kIdPrefix + QString::number(eobId);
}

std::optional<qint64> EobItemStore::eobIdOf(const QString &itemId)
{
    if (!itemId.startsWith(kIdPrefix))
        return std::nullopt;
    const QString digits = itemId.mid(kIdPrefix.size());
    bool ok = false;
    const qint64 id = digits.toLongLong(&ok);
    // The first-character digit check rejects signed forms that toLongLong would accept, such as
    // "eob-+7" or "eob--7"; "eob-" alone fails as empty.
    if (!ok || digits.isEmpty() || !digits.front().isDigit())
        return std::nullopt;
    return id;
}

// Starts from the fields extracted from the OCR text, when there is any. The item's parsed
// provider and billed amount then overwrite them, and so does its service date when valid, so
// confirmed values always win over extracted ones.
EobFields EobItemStore::fieldsOf(const FileItem &item)
{
    EobFields f;
    if (item.hasOcrText())
        f = EobFieldExtractor().extract(*item.rawText());
    if (item.parsed()) {
        f.provider = item.parsed()->provider();
        f.amountBilledCents = item.parsed()->amountCents();
    }
    if (item.serviceDate().isValid())
        f.serviceDate = item.serviceDate();
    return f;
}

EobsLocalCompanion EobItemStore::eobFromItem(const FileItem &item)
{
    Json structured = fieldsOf(item).toJson();
    // Parsed fields and batch id sit beside the EOB fields in the same object, with null marking
    // their absence, so itemFromEob can read them back.
    structured["parsedFields"] = item.parsed() ? item.parsed()->toJson() : Json(nullptr);
    structured["batchId"] = item.batchId() ? Json(item.batchId()->toStdString()) : Json(nullptr);

    EobsLocalCompanion row;
    row.visitDateFull = FileItemService::visitKey(item.serviceDate());
    row.rawText = item.rawText();
    // The replace error handler substitutes invalid UTF-8 in the dump instead of throwing.
    row.structuredLinesJson = QString::fromStdString(structured.dump(-1, ' ', false, Json::error_handler_t::replace));
    row.sourcePath = item.path();
    row.importedAt = item.uploadDate();
    return row;
}

FileItem EobItemStore::itemFromEob(const EobsLocalData &eob)
{
    FileItem::Fields f;
    f.id = itemId(eob.id);
    f.path = eob.sourcePath;
    f.name = FileItem::nameFromStoredPath(eob.sourcePath);
    f.type = FileItem::kindForFileName(f.name);
    const std::optional<QDate> serviceDate = VisitDate::parse(eob.visitDateFull);
    // A stored visit date that does not parse falls back to the day of the import time.
    f.serviceDate = serviceDate ? *serviceDate : eob.importedAt.date();
    f.uploadDate = eob.importedAt;
    f.rawText = eob.rawText;
    f.kind = DocumentKind::Eob;
    // Malformed or non-object JSON skips this whole block, which leaves both the parsed fields and
    // the batch id empty.
    if (const std::optional<Json> structured = decodeObject(eob.structuredLinesJson)) {
        const auto parsed = structured->find("parsedFields");
        if (parsed != structured->end() && parsed->is_object()) {
            try {
                f.parsed = ParsedFields::fromJson(*parsed);
            } catch (...) {
                // A parsedFields object that fails to decode is treated as absent, so the rebuild
                // from the EOB fields below runs instead.
                f.parsed.reset();
            }
        }
        if (!f.parsed)
            f.parsed = EobFieldExtractor::parsedFieldsOf(EobFields::fromJson(*structured));
        const auto batch = structured->find("batchId");
        if (batch != structured->end() && batch->is_string())
            f.batchId = QString::fromStdString(batch->get<std::string>());
    }
    return FileItem(std::move(f));
}

std::optional<FileItem> EobItemStore::find(SqlConnection &conn, qint64 eobId)
{
    const auto rows = Tables::selectEobs(conn, QStringLiteral("\"id\" = ?"), {eobId});
    if (rows.empty())
        return std::nullopt;
    // Looks the row up by id; none when no row has it.
    return itemFromEob(rows.front());
}

std::optional<EobFields> EobItemStore::storedFields(SqlConnection &conn, qint64 eobId)
{
    const std::vector<EobsLocalData> rows = Tables::selectEobs(conn, QStringLiteral("\"id\" = ?"), {eobId});
    if (rows.empty())
        return std::nullopt;
    const std::optional<Json> structured = decodeObject(rows.front().structuredLinesJson);
    // A row whose JSON is malformed gives empty fields rather than none, so callers can tell a
    // missing row from a damaged one.
    return structured ? EobFields::fromJson(*structured) : EobFields();
}

bool EobItemStore::update(SqlConnection &conn, qint64 eobId, const FileItem &item)
{
    // The row is built in full, but the UPDATE sets only four columns; importedAt is not among
    // them.
    const EobsLocalCompanion row = eobFromItem(item);
    const qint64 changed
        = conn.execute(QStringLiteral("UPDATE \"eobs_local\" SET \"visit_date_full\" = ?, \"raw_text\" = ?, "
                                      "\"structured_lines_json\" = ?, \"source_path\" = ? WHERE \"id\" = ?"),
            {*row.visitDateFull.value(), sqlText(row.rawText.value()), sqlText(row.structuredLinesJson.value()),
                StoredPath::toStored(conn.vaultRoot(), *row.sourcePath.value()), eobId});
    // execute reports the changed-row count, which is zero when no row has that id.
    return changed > 0;
}

void EobItemStore::refresh(SqlConnection &conn, std::vector<EobsLocalData> &rows, QList<FileItem> &items)
{
    std::vector<EobsLocalData> fresh = Tables::selectEobs(conn);
    QHash<qint64, qsizetype> previous;
    // Indexes the old rows by id, so each fresh row finds its predecessor in one lookup.
    for (size_t i = 0; i < rows.size(); ++i)
        previous.insert(rows[i].id, qsizetype(i));
    QList<FileItem> freshItems;
    freshItems.reserve(qsizetype(fresh.size()));
    for (const EobsLocalData &eob : fresh) {
        const auto it = previous.constFind(eob.id);
        // A row with a known id that compares equal to its old copy reuses the old item and skips
        // JSON decoding. New or changed rows are rebuilt, and deleted rows simply drop out.
        freshItems.append(it != previous.constEnd() && rows[size_t(*it)] == eob ? items.at(*it) : itemFromEob(eob));
    }
    // Both containers are replaced together, so their indexes stay aligned for matching.
    rows = std::move(fresh);
    items = std::move(freshItems);
}

QList<FileItem> EobItemStore::matching(const std::vector<EobsLocalData> &rows, const QList<FileItem> &items,
    const QString &query, const QString &vaultRoot)
{
    if (query.isEmpty())
        return items;
    QList<FileItem> hits;
    const QString lowerQuery = query.toLower();
    for (size_t i = 0; i < rows.size(); ++i) {
        const EobsLocalData &eob = rows[i];
        // items must be at least as long as rows, matched index by index; refresh keeps them the
        // same length.
        const FileItem &item = items.at(qsizetype(i));
        BillsLocalData asBill;
        // The EOB is dressed as a bill so that BillsDao::matches applies the bills' own rules for
        // path, text, provider, description, codes and amount; the path is given in its stored
        // form.
        asBill.sourcePath = StoredPath::toStored(vaultRoot, eob.sourcePath);
        asBill.rawText = eob.rawText;
        if (item.parsed()) {
            asBill.provider = item.parsed()->provider();
            asBill.description = item.parsed()->description();
            asBill.codes = item.parsed()->codes();
            asBill.amountCents = item.parsed()->amountCents();
        }
        bool hit = BillsDao::matches(asBill, lowerQuery);
        // Payer and claim number are checked only after the bill-style fields miss, which costs
        // one JSON decode per such row.
        if (!hit) {
            if (const std::optional<Json> structured = decodeObject(eob.structuredLinesJson)) {
                const EobFields fields = EobFields::fromJson(*structured);
                hit = containsLowered(fields.payer, lowerQuery) || containsLowered(fields.claimNumber, lowerQuery);
            }
        }
        if (hit)
            hits.append(item);
    }
    return hits;
}
