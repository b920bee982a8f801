// tallywick-cli show ID
// Prints one document's stored fields as a JSON object: what the list shows of it, its fields as
// confirmed, whether its pages could not be read, and for an EOB its service lines and totals as
// the audit reads them.
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "database/app_database.h"
#include "services/documents/eob_item_store.h"
#include "services/documents/file_item_service.h"

#include <QCoro/QCoroFuture>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

Json text(const QString &s)
{
    return Json(s.toStdString());
}

Json documentJson(const FileItem &item, const std::optional<EobFields> &eob)
{
    Json j = Json::object();
    j["id"] = text(item.id());
    j["name"] = text(item.name());
    j["kind"] = text(DocumentKinds::name(item.kind()));
    j["type"] = text(item.type());
    j["path"] = text(item.path());
    j["serviceDate"] = item.serviceDate().isValid() ? text(item.serviceDate().toString(Qt::ISODate)) : Json(nullptr);
    j["uploadDate"] = item.uploadDate().isValid() ? text(ParsedFields::formatDateTime(item.uploadDate().toLocalTime()))
                                                  : Json(nullptr);
    j["notRead"] = item.parsed() && item.parsed()->isNotRead();
    // Without a date of service read, the item is filed under its upload day.
    j["serviceDateRead"] = item.parsed() && item.parsed()->detectedDate() && item.parsed()->serviceDateRead();
    j["fields"] = item.parsed() ? item.parsed()->toJson() : Json(nullptr);
    if (item.isEob())
        j["eob"] = eob ? eob->toJson() : Json(nullptr);
    return j;
}

QCoro::Task<int> runShow(CliContext &ctx)
{
    if (ctx.args.size() != 1)
        co_return ctx.usageError(ctx.args.isEmpty() ? QStringLiteral("a document id is needed")
                                                    : QStringLiteral("one document id at a time"));
    const QString id = ctx.args.first();
    // Failures are reported here: an exception leaving a suspended task would never end the run.
    try {
        // Made before it is awaited: g++ 12 destroys a by-value argument inside co_await twice.
        auto finding = ctx.services->fileItems().getItemById(id);
        const std::optional<FileItem> item = co_await std::move(finding);
        if (!item) {
            ctx.err << "No document with id " << id << "\n";
            co_return CliExit::failed;
        }
        std::optional<EobFields> eob;
        if (const std::optional<qint64> eobId = EobItemStore::eobIdOf(id); eobId && item->isEob()) {
            QFuture<std::optional<EobFields>> reading = ctx.services->database().run(
                [eobId = *eobId](SqlConnection &c) { return EobItemStore::storedFields(c, eobId); });
            eob = co_await reading;
        }
        ctx.out << QString::fromStdString(documentJson(*item, eob).dump(2, ' ', false, Json::error_handler_t::replace))
                << "\n";
        co_return CliExit::done;
    } catch (...) {
        ctx.err << exceptionDisplayText(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}

const CliCommand::Registration reg {"show",
    CliSpec {"ID", "Print one document's stored fields as JSON, an EOB's service lines and totals included.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("ID"),
                QStringLiteral("The document's id, as list prints it (an EOB's begins with eob-)."));
        }},
    runShow};

} // namespace
