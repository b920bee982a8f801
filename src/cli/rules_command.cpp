#include "cli/cli_command.h"
#include "services/rules_loader.h"

#include <nlohmann/json.hpp>

namespace {
QCoro::Task<int> runRules(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    const QString dir = ctx.value(QStringLiteral("dir"));
    RulesLoader loader = dir.isEmpty() ? RulesLoader(ctx.services->vault()) : RulesLoader::forDirectory(dir);
    const RulesLoader::LoadResult result = co_await loader.loadRulesWithErrors();

    nlohmann::ordered_json out;
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();
    for (const Rule &rule : result.rules) {
        nlohmann::ordered_json r;
        r["id"] = rule.id.toStdString();
        r["code1"] = rule.code1.toStdString();
        r["code2"] = rule.code2.toStdString();
        r["description"] = rule.description ? nlohmann::ordered_json(rule.description->toStdString())
                                            : nlohmann::ordered_json(nullptr);
        r["sourceFile"] = rule.sourceFile.toStdString();
        rules.push_back(std::move(r));
    }
    out["rules"] = std::move(rules);
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    for (const QString &e : result.errors)
        errors.push_back(e.toStdString());
    out["errors"] = std::move(errors);
    out["skippedFiles"] = result.skippedFiles;
    ctx.out << QString::fromStdString(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
            << "\n";
    co_return 0;
}
const CliCommand::Registration reg{
    "rules",
    CliSpec{"[--dir DIR]", "List the unbundling rules as JSON, with the files that were skipped.",
            [](QCommandLineParser &p) {
                p.addOption(QCommandLineOption(QStringLiteral("dir"),
                                               QStringLiteral("Read the rules of DIR instead of the vault's _Rules folder."),
                                               QStringLiteral("DIR")));
            }},
    runRules};
} // namespace
