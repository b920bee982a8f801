#include "cli/cli_command.h"
#include "database/daos/flags_dao.h"

#include <nlohmann/json.hpp>

namespace {
QCoro::Task<int> runFlags(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    FlagsDao dao(ctx.services->database());
    auto reading = dao.getAllFlags();
    const std::vector<FlagsLocalData> flags = co_await reading;
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const FlagsLocalData &flag : flags) {
        nlohmann::ordered_json f;
        f["id"] = flag.id;
        f["billId"] = flag.billId;
        f["flagType"] = flag.flagType.toStdString();
        f["score"] = flag.score ? nlohmann::ordered_json(*flag.score) : nlohmann::ordered_json(nullptr);
        nlohmann::ordered_json details(nullptr);
        if (flag.detailsJson) {
            details = nlohmann::ordered_json::parse(flag.detailsJson->toStdString(), nullptr, false);
            // A text that is not JSON is shown as it is stored.
            if (details.is_discarded())
                details = flag.detailsJson->toStdString();
        }
        f["details"] = std::move(details);
        out.push_back(std::move(f));
    }
    ctx.out << QString::fromStdString(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
            << "\n";
    co_return 0;
}
const CliCommand::Registration reg {"flags", CliSpec {"", "Print the stored flags as JSON.", {}}, runFlags};
} // namespace
