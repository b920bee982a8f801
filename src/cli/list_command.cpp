// tallywick-cli list [--search Q] [--sort KEY] [--days YYYY-MM-DD,...]
// Prints every stored document as one JSON array, the members of a multi-file import included
// (each names its batch, and the batch lists its members), filtered by upload day, in the chosen
// order.
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "cli/cli_text.h"
#include "services/documents/file_item_service.h"

#include <QSet>

namespace {

using Json = CliJson::Json;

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
    if (ctx.isSet(QStringLiteral("sort"))) {
        o.sortKey = ctx.value(QStringLiteral("sort"));
        static const QStringList keys {QStringLiteral("upload_date_desc"), QStringLiteral("upload_date_asc"),
            QStringLiteral("service_date_desc"), QStringLiteral("service_date_asc"), QStringLiteral("views_desc")};
        // date_desc and date_asc are the short names of the upload date's orders.
        const bool shortName = o.sortKey == QLatin1String("date_desc") || o.sortKey == QLatin1String("date_asc");
        if (!keys.contains(o.sortKey) && !shortName)
            throw AppException(QStringLiteral("--sort takes ") + keys.join(QStringLiteral(", "))
                + QStringLiteral(", not '") + o.sortKey + QStringLiteral("'"));
    }
    for (const QString &day : ctx.value(QStringLiteral("days")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QDate date = QDate::fromString(day.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            throw AppException(QStringLiteral("--days takes days as YYYY-MM-DD, not '") + day + QStringLiteral("'"));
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
        co_return ctx.usageError(e.message());
    }
    // Failures are reported here: an exception leaving a suspended task would never end the run.
    try {
        // Made before it is awaited: g++ 12 destroys a by-value argument inside co_await twice.
        auto search = ctx.services->fileItems().searchItems(options.search);
        const QList<FileItem> found = co_await std::move(search);
        QList<FileItem> shown;
        for (const FileItem &item : found) {
            if (!options.days.isEmpty() && !options.days.contains(item.uploadDate().toLocalTime().date()))
                continue;
            shown.append(item);
        }
        Json out = Json::array();
        for (const FileItem &item : FileItemService::sortItems(shown, options.sortKey))
            out.push_back(CliJson::document(item));
        CliJson::print(ctx.out, out);
        co_return 0;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return 1;
    }
}

const CliCommand::Registration reg {"list",
    CliSpec {"[--search Q] [--sort KEY] [--days YYYY-MM-DD,...]",
        "Print every stored document as JSON, the files of a multi-file import included.",
        [](QCommandLineParser &p) {
            p.addOption(QCommandLineOption(QStringLiteral("search"),
                QStringLiteral("Only documents whose name, fields or text match Q."), QStringLiteral("Q")));
            p.addOption(QCommandLineOption(QStringLiteral("sort"),
                QStringLiteral("upload_date_desc (default), upload_date_asc, "
                               "service_date_desc, service_date_asc or views_desc."),
                QStringLiteral("KEY")));
            p.addOption(QCommandLineOption(QStringLiteral("days"),
                QStringLiteral("Only documents uploaded on these days."), QStringLiteral("YYYY-MM-DD,...")));
        }},
    runList};

} // namespace
