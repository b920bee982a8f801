// tallywick-cli show ID
// Prints one document's stored fields as a JSON object: what the list shows of it, its fields as
// confirmed, whether its pages could not be read, for an EOB its service lines and totals as the
// audit reads them, which fields the user corrected, and for a multi-file import its members.
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "cli/cli_text.h"
#include "database/app_database.h"
#include "services/documents/eob_item_store.h"
#include "services/documents/file_item_service.h"

#include <QCoro/QCoroFuture>

namespace {

using Json = CliJson::Json;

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
        Json j = CliJson::document(*item);
        // The fields the user corrected (edit), which no later reading replaces.
        Json userFields = Json::array();
        for (const QString &name : item->parsed() ? item->parsed()->userFields() : QStringList())
            userFields.push_back(name.toStdString());
        j["userFields"] = std::move(userFields);
        j["eob"] = item->isEob() && eob ? CliJson::eob(*eob) : Json(nullptr);
        if (item->isBatch()) {
            Json members = Json::array();
            for (const QString &memberId : *item->batchFileIds()) {
                auto findingMember = ctx.services->fileItems().getItemById(memberId);
                const std::optional<FileItem> member = co_await std::move(findingMember);
                if (!member)
                    continue; // deleted on its own since
                Json m = Json::object();
                m["id"] = CliJson::text(member->id());
                m["name"] = CliJson::text(member->name());
                m["kind"] = CliJson::text(DocumentKinds::name(member->kind()));
                m["serviceDate"] = CliJson::day(member->serviceDate());
                m["notRead"] = member->parsed() && member->parsed()->isNotRead();
                members.push_back(std::move(m));
            }
            // "members" holds their ids, as list prints them; these are what each one is.
            j["memberFiles"] = std::move(members);
        }
        CliJson::print(ctx.out, j, 2);
        co_return CliExit::done;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "\n";
        co_return CliExit::failed;
    }
}

const CliCommand::Registration reg {"show",
    CliSpec {"ID",
        "Print one document's stored fields as JSON: an EOB's service lines and totals, a multi-file "
        "import's members.",
        [](QCommandLineParser &p) {
            p.addPositionalArgument(QStringLiteral("ID"),
                QStringLiteral("The document's id, as list prints it (an EOB's begins with eob-)."));
        }},
    runShow};

} // namespace
