/*
 * Translates between stored bill rows and list items. billFromItem flattens an item's parsed
 * fields, batch member ids and counters into an insert row. itemFromBill rebuilds the item,
 * decoding the parsed-fields JSON and the member list and falling back to defaults when either is
 * malformed. visitKey gives the date text that both directions use.
 */
#include "services/documents/file_item_rows.h"

#include "models/visit_date.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using Json = nlohmann::json;

std::optional<ParsedFields> decodeParsed(const std::optional<QString> &json)
{
    if (!json)
        return std::nullopt;
    try {
        // Any exception from decoding is swallowed, so a malformed blob yields no parsed fields
        // rather than a failed load.
        return ParsedFields::fromJsonText(*json);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QStringList> decodeBatchFileIds(const std::optional<QString> &json)
{
    if (!json)
        return std::nullopt;
    const QByteArray utf8 = json->toUtf8();
    // Unparsable or non-array JSON gives none. Non-string elements of an array are kept as their
    // compact JSON text, so 42 becomes "42".
    const Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_array())
        return std::nullopt;
    QStringList ids;
    ids.reserve(qsizetype(value.size()));
    for (const Json &e : value)
        ids.append(e.is_string() ? QString::fromStdString(e.get_ref<const std::string &>())
                                 : QString::fromStdString(e.dump(-1, ' ', false, Json::error_handler_t::replace)));
    return ids;
}

} // namespace

QString FileItemRows::visitKey(const QDate &d)
{
    if (!d.isValid())
        return {};
    // QDate has no year 0, so years before 1 move up by one: year -1 is written as 0 and year -5
    // as -4.
    const int year = d.year() > 0 ? d.year() : d.year() + 1;
    // Month and day are zero-padded to two digits, as in 2024-03-07; the year is not padded.
    return QString::number(year) + QLatin1Char('-') + QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'))
        + QLatin1Char('-') + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
}

BillsLocalCompanion FileItemRows::billFromItem(const FileItem &item)
{
    BillsLocalCompanion row;
    row.visitDateFull = visitKey(item.serviceDate());
    const std::optional<ParsedFields> &p = item.parsed();
    row.provider = p ? p->provider() : std::nullopt;
    row.amountCents = p ? p->amountCents() : std::nullopt;
    row.codeType = p ? p->codeType() : std::nullopt;
    row.codes = p ? p->codes() : std::nullopt;
    row.description = p ? p->description() : std::nullopt;
    row.sourcePath = item.path();
    row.rawText = item.rawText();
    row.parsedFieldsJson = p ? std::optional<QString>(p->toJsonText()) : std::nullopt;
    row.batchId = item.batchId();
    std::optional<QString> idsJson;
    // An absent or empty member list stores no JSON at all, so itemFromBill treats the row as a
    // batch only when its path says so.
    if (item.batchFileIds() && !item.batchFileIds()->isEmpty()) {
        Json ids = Json::array();
        for (const QString &id : *item.batchFileIds())
            ids.push_back(id.toStdString());
        idsJson = QString::fromStdString(ids.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    row.batchFileIdsJson = idsJson;
    row.importedAt = item.uploadDate();
    row.views = qint64(item.views());
    row.amountDueCents = p ? p->amountDueCents() : std::nullopt;
    return row;
}

FileItem FileItemRows::itemFromBill(const BillsLocalData &bill)
{
    FileItem::Fields f;
    f.id = QString::number(bill.id);
    f.path = bill.sourcePath;
    const bool batchForm = bill.sourcePath.startsWith(QLatin1String("batch://"))
        || (bill.batchFileIdsJson && !bill.batchFileIdsJson->isEmpty());
    if (batchForm) {
        f.name = bill.sourcePath.mid(bill.sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
        f.type = QStringLiteral("batch");
    } else {
        // Documents may have been stored with either platform's separator.
        const qsizetype cut
            = std::max(bill.sourcePath.lastIndexOf(QLatin1Char('/')), bill.sourcePath.lastIndexOf(QLatin1Char('\\')));
        f.name = bill.sourcePath.mid(cut + 1);
        f.type = FileItem::kindForFileName(f.name);
    }
    // The visit date is parsed from its first three pieces; a date that does not parse falls back
    // to the import time's day.
    const std::optional<QDate> serviceDate = VisitDate::parse(bill.visitDateFull, VisitDate::Pieces::FirstThree);
    f.serviceDate = serviceDate ? *serviceDate : bill.importedAt.date();
    f.uploadDate = bill.importedAt;
    f.views = int(bill.views);
    f.rawText = bill.rawText;
    f.parsed = decodeParsed(bill.parsedFieldsJson);
    f.batchId = bill.batchId;
    f.batchFileIds = decodeBatchFileIds(bill.batchFileIdsJson);
    return FileItem(std::move(f));
}
