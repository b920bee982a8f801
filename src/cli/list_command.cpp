// tallywick-cli list [--search Q] [--sort KEY] [--days YYYY-MM-DD,...]
// Prints the dashboard's document list as one JSON array: members of a filed batch hidden (their
// batch stands for them, while those of a batch cut short are listed on their own), filtered by
// upload day, in the chosen order.
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "services/documents/batch_membership.h"
#include "services/documents/file_item_service.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace {

using Json = nlohmann::ordered_json;

Json text(const QString &s)
{
    return Json(s.toStdString());
}

Json optText(const std::optional<QString> &s)
{
    return s ? text(*s) : Json(nullptr);
}

Json itemJson(const FileItem &item)
{
    Json j = Json::object();
    j["id"] = text(item.id());
    j["name"] = text(item.name());
    j["type"] = text(item.type());
    j["kind"] = text(DocumentKinds::name(item.kind()));
    j["path"] = text(item.path());
    j["serviceDate"] = item.serviceDate().isValid()
        ? text(ParsedFields::formatDateTime(QDateTime(item.serviceDate(), QTime(0, 0), Qt::LocalTime)))
        : Json(nullptr);
    j["uploadDate"] = item.uploadDate().isValid() ? text(ParsedFields::formatDateTime(item.uploadDate().toLocalTime()))
                                                  : Json(nullptr);
    j["views"] = item.views();
    j["batchId"] = optText(item.batchId());
    if (item.batchFileIds()) {
        Json ids = Json::array();
        for (const QString &id : *item.batchFileIds())
            ids.push_back(text(id));
        j["batchFileIds"] = ids;
    } else {
        j["batchFileIds"] = nullptr;
    }
    j["parsed"] = item.parsed() ? item.parsed()->toJson() : Json(nullptr);
    return j;
}

struct ListOptions {
    QString search;
    QString sortKey = QStringLiteral("upload_date_desc");
    QSet<QDate> days;
};

/// Throws AppException for a malformed value.
ListOptions parseOptions(const CliContext &ctx)
{
    ListOptions o;
    o.search = ctx.value(QStringLiteral("search"));
    if (ctx.isSet(QStringLiteral("sort")))
        o.sortKey = ctx.value(QStringLiteral("sort"));
    for (const QString &day : ctx.value(QStringLiteral("days")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QDate date = QDate::fromString(day.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            throw AppException(QStringLiteral("Invalid date: ") + day);
        o.days.insert(date);
    }
    return o;
}

QCoro::Task<int> runList(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    ListOptions options;
    try {
        options = parseOptions(ctx);
    } catch (const AppException &e) {
        ctx.err << e.displayText() << "\n";
        co_return CliExit::usage;
    }
    // Failures are reported here: an exception leaving a suspended task would never end the run.
    try {
        // Made before it is awaited: g++ 12 destroys a by-value argument inside co_await twice.
        auto search = ctx.services->fileItems().searchItems(options.search);
        const QList<FileItem> found = co_await std::move(search);
        // Membership is judged against every document: a batch document the search does not match
        // still stands for its members.
        QList<FileItem> all = found;
        if (!options.search.isEmpty()) {
            auto everything = ctx.services->fileItems().searchItems(QString());
            all = co_await std::move(everything);
        }
        QList<FileItem> shown;
        const BatchMembership membership(all);
        for (const FileItem &item : found) {
            if (!membership.isListed(item))
                continue; // reached through its batch
            if (!options.days.isEmpty() && !options.days.contains(item.uploadDate().toLocalTime().date()))
                continue;
            shown.append(item);
        }
        Json out = Json::array();
        for (const FileItem &item : FileItemService::sortItems(shown, options.sortKey))
            out.push_back(itemJson(item));
        ctx.out << QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace)) << "\n";
        co_return 0;
    } catch (...) {
        ctx.err << exceptionDisplayText(std::current_exception()) << "\n";
        co_return 1;
    }
}

const CliCommand::Registration reg {"list",
    CliSpec {"[--search Q] [--sort KEY] [--days YYYY-MM-DD,...]",
        "Print the documents as My items lists them, as JSON.",
        [](QCommandLineParser &p) {
            p.addOption(QCommandLineOption(QStringLiteral("search"),
                QStringLiteral("Only documents whose name, fields or text match Q."), QStringLiteral("Q")));
            p.addOption(QCommandLineOption(QStringLiteral("sort"),
                QStringLiteral("upload_date_desc (default), upload_date_asc, "
                               "service_date_desc or service_date_asc."),
                QStringLiteral("KEY")));
            p.addOption(QCommandLineOption(QStringLiteral("days"),
                QStringLiteral("Only documents uploaded on these days."), QStringLiteral("YYYY-MM-DD,...")));
        }},
    runList};

} // namespace
