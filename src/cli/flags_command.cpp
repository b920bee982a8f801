#include "cli/cli_command.h"
#include "cli/cli_json.h"
#include "database/daos/flags_dao.h"
#include "services/audit/audit_flag.h"
#include "services/documents/eob_item_store.h"

namespace {
using Json = CliJson::Json;

QCoro::Task<int> runFlags(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    FlagsDao dao(ctx.services->database());
    auto reading = dao.getAllFlags();
    const std::vector<FlagsLocalData> flags = co_await reading;
    Json out = Json::array();
    for (const FlagsLocalData &flag : flags) {
        Json details(nullptr);
        if (flag.detailsJson) {
            details = Json::parse(flag.detailsJson->toStdString(), nullptr, false);
            // A text that is not JSON is shown as it is stored.
            if (details.is_discarded())
                details = flag.detailsJson->toStdString();
        }
        Json f = Json::object();
        f["id"] = CliJson::text(QString::number(flag.id));
        f["flagType"] = CliJson::text(flag.flagType);
        f["score"] = flag.score ? Json(*flag.score) : Json(nullptr);
        // The document the finding is about, by the id list and show use: its bill, or for a
        // finding about an EOB alone the EOB.
        f["billId"] = flag.billId == kNoBill ? Json(nullptr) : CliJson::text(QString::number(flag.billId));
        const bool aboutEob = flag.billId == kNoBill && details.is_object() && details.contains("eobId")
            && details["eobId"].is_number_integer();
        f["eobId"] = aboutEob ? CliJson::text(EobItemStore::itemId(details["eobId"].get<qint64>())) : Json(nullptr);
        f["createdAt"] = CliJson::moment(flag.createdAt);
        f["details"] = std::move(details);
        out.push_back(std::move(f));
    }
    CliJson::print(ctx.out, out);
    co_return CliExit::done;
}
const CliCommand::Registration reg {"flags",
    CliSpec {"",
        "Print the findings of the last audit as JSON; each names its bill, or its EOB when no bill goes "
        "with it.",
        {}},
    runFlags};
} // namespace
