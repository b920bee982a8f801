// tallywick-cli check [--repair]
// Looks the vault over and prints the findings as one JSON object; --repair files orphaned copies
// back, moves strays to "_Recovered", removes copies cut short, and lists what it did.
// Exit code 0 when the vault is clean (after --repair: when all it found was mended), 1 when
// problems are left, 2 on wrong usage: a script or a scheduled job can tell.
#include "base/app_exception.h"
#include "cli/cli_command.h"
#include "database/app_database.h"
#include "services/documents/file_item_service.h"
#include "services/ocr/ocr_service.h"
#include "services/security/keychain_service.h"
#include "services/vault/vault_check_service.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

Json texts(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

QCoro::Task<int> runCheck(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    const bool repair = ctx.isSet(QStringLiteral("repair"));
    CliServices &services = *ctx.services;
    VaultCheckService service(
        services.database(), services.fileItems(), services.keychain(), services.vault(), services.makeOcrService());
    auto running = repair ? service.repair() : service.check();
    const VaultCheckReport r = co_await running;

    Json out;
    out["vaultRoot"] = r.vaultRoot.toStdString();
    out["database"] = r.database.toStdString();
    out["databaseExists"] = r.databaseExists;
    out["key"] = r.keyStatus.toStdString();
    out["integrity"] = r.integrity.toStdString();
    out["integrityOk"] = r.integrityOk;
    out["missingFiles"] = texts(r.missingFiles);
    out["orphanFiles"] = texts(r.orphanFiles);
    out["outsideVault"] = texts(r.outsideVault);
    out["partialCopies"] = texts(r.partialCopies);
    out["hiddenRows"] = r.hiddenRows;
    out["ungroupedBatchMembers"] = r.ungroupedBatchMembers;
    out["failedAuditRuns"] = r.failedAuditRuns;
    out["documents"] = Json {{"bills", r.documents.bills}, {"eobs", r.documents.eobs}, {"batches", r.documents.batches},
        {"batchMembers", r.documents.batchMembers}};
    if (repair)
        out["actions"] = texts(r.actions);
    out["clean"] = r.clean();
    ctx.out << QString::fromStdString(out.dump(2, ' ', false, Json::error_handler_t::replace)) << "\n";
    co_return r.clean() ? CliExit::done : CliExit::failed;
}

const CliCommand::Registration reg {"check",
    CliSpec {"[--repair]",
        "Check the vault and the database: integrity, documents (bills and EOBs) whose file is missing or "
        "outside the vault, copies with no row, hidden batch members, the key in the keyring. Prints one "
        "JSON object; exits with 0 when the vault is clean, 1 when problems are left.",
        [](QCommandLineParser &p) {
            p.addOption(QCommandLineOption(QStringLiteral("repair"),
                QStringLiteral("File orphaned copies back (or into _Recovered) and "
                               "show hidden batch members.")));
        }},
    runCheck};
} // namespace
