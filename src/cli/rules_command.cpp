// tallywick-cli rules [--dir DIR]            the rule files and the CSV/JSON rules, as JSON
// tallywick-cli rules [--dir DIR] add FILE   copies a rule file into the rules folder
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "cli/cli_text.h"
#include "models/code_pair_edit_table.h"
#include "services/audit/rule_files_service.h"
#include "services/audit/rules_loader.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace {

// A stored 0 becomes JSON null, and any other yyyymmdd value becomes the text of
// CodePairEditTable::dateText.
nlohmann::ordered_json dateOrNull(quint32 yyyymmdd)
{
    return yyyymmdd == 0 ? nlohmann::ordered_json(nullptr)
                         : nlohmann::ordered_json(CodePairEditTable::dateText(yyyymmdd).toStdString());
}

// A missing path and a folder are refused before addFile is called. Any exception from addFile
// becomes an error line and the failed exit code, so none leaves this function.
int addRuleFile(CliContext &ctx, const RuleFilesService &files, const QString &path)
{
    const QFileInfo source(path);
    if (!source.exists()) {
        ctx.err << "No file at " << path << "; nothing was added.\n";
        return CliExit::failed;
    }
    if (source.isDir()) {
        ctx.err << path << " is a folder, not a rule file; nothing was added.\n";
        return CliExit::failed;
    }
    try {
        const RuleFileInfo info = files.addFile(path);
        ctx.out << "Added " << info.name << ": " << RuleFilesService::describe(info) << "\n";
        return CliExit::done;
    } catch (...) {
        ctx.err << CliText::error(std::current_exception()) << "; nothing was added.\n";
        return CliExit::failed;
    }
}

// With arguments, only "add FILE" is accepted and copies one file. Without them, the rules and
// files of the chosen folder are printed as one compact JSON line.
QCoro::Task<int> runRules(CliContext &ctx)
{
    const QString dir = ctx.value(QStringLiteral("dir"));
    // A --dir that names no folder fails before anything is read.
    if (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        ctx.err << "No folder at " << dir << ".\n";
        co_return CliExit::failed;
    }
    // The vault's own rules folder is made when first needed, but only inside a vault.
    if (dir.isEmpty() && !ctx.existingVault())
        co_return CliExit::failed;
    // --dir reads any folder as it is; otherwise the rules folder belongs to the vault checked
    // above.
    const RuleFilesService files
        = dir.isEmpty() ? RuleFilesService(ctx.services->vault()) : RuleFilesService::forDirectory(dir);
    // "add" must be followed by exactly one FILE; anything else is a usage error.
    if (!ctx.args.isEmpty()) {
        if (ctx.args.first() != QLatin1String("add"))
            co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
        if (ctx.args.size() != 2)
            co_return ctx.usageError(QStringLiteral("'add' takes one FILE"));
        co_return addRuleFile(ctx, files, ctx.args[1]);
    }
    const RulesLoader::LoadResult result = files.list();

    nlohmann::ordered_json out;
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();
    for (const Rule &rule : result.rules) {
        nlohmann::ordered_json r;
        r["id"] = rule.id.toStdString();
        r["code1"] = rule.code1.toStdString();
        r["code2"] = rule.code2.toStdString();
        // A rule without a description gets null rather than an empty string.
        r["description"] = rule.description ? nlohmann::ordered_json(rule.description->toStdString())
                                            : nlohmann::ordered_json(nullptr);
        r["sourceFile"] = rule.sourceFile.toStdString();
        rules.push_back(std::move(r));
    }
    out["rules"] = std::move(rules);
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    for (const QString &e : result.errors)
        errors.push_back(CliText::plain(e).toStdString());
    out["errors"] = std::move(errors);
    // Assigned as it is, with no per-item conversion.
    out["skippedFiles"] = result.skippedFiles;
    // Code-pair edit files hold millions of pairs: they are described, not listed pair by pair.
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (const RuleFileInfo &info : result.files) {
        nlohmann::ordered_json f;
        f["name"] = info.name.toStdString();
        f["kind"] = info.kind.toStdString();
        f["rows"] = info.rows;
        f["firstEffective"] = dateOrNull(info.firstEffective);
        f["lastEffective"] = dateOrNull(info.lastEffective);
        // An empty error text means the file was read, and is shown as null.
        f["error"] = info.error.isEmpty() ? nlohmann::ordered_json(nullptr)
                                          : nlohmann::ordered_json(CliText::plain(info.error).toStdString());
        listed.push_back(std::move(f));
    }
    out["files"] = std::move(listed);
    // An indent of -1 prints on one line. The replace handler puts a replacement character for
    // invalid UTF-8 instead of throwing.
    ctx.out << QString::fromStdString(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
            << "\n";
    co_return 0;
}
// VaultUse::none lets --dir work outside a vault; the vault check above covers the other case.
const CliCommand::Registration reg {"rules",
    CliSpec {"[--dir DIR] [add FILE]",
        "List the rule files and the unbundling rules as JSON, with the files that were skipped; "
        "'add FILE' copies a rule file (CSV, JSON, or a code-pair edit text or zip) into the rules folder.",
        [](QCommandLineParser &p) {
            // DIR is checked at run time to be an existing folder.
            p.addOption(QCommandLineOption(QStringLiteral("dir"),
                QStringLiteral("Read the rules of DIR instead of the vault's _Rules folder."), QStringLiteral("DIR")));
            // Declared only for the help text; the words "add FILE" arrive in ctx.args.
            p.addPositionalArgument(QStringLiteral("add"), QStringLiteral("Copy FILE into the rules folder."),
                QStringLiteral("[add FILE]"));
        },
        VaultUse::none},
    runRules};
} // namespace
