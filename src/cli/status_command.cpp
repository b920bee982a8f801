#include "cli/cli_command.h"
#include "database/app_database.h"
#include "services/vault/local_vault_service.h"

#include <nlohmann/json.hpp>

namespace {
QCoro::Task<int> runStatus(CliContext &ctx)
{
    if (!ctx.args.isEmpty())
        co_return ctx.usageError(QStringLiteral("unexpected argument '") + ctx.args.first() + QStringLiteral("'"));
    const QString root = ctx.services->vault().getRootDir();
    AppDatabase &db = ctx.services->database();
    struct Counts {
        qint64 version, visits, bills, eobs, flags;
    };
    const Counts counts = co_await db.run([](SqlConnection &c) {
        auto count = [&c](const char *table) {
            // Table names come only from the fixed literals below, quoted as identifiers.
            return std::get<qint64>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table))));
        };
        const SqlValue v = c.scalar(QStringLiteral("PRAGMA user_version"));
        return Counts {std::get<qint64>(v), count("visits_local"), count("bills_local"), count("eobs_local"),
            count("flags_local")};
    });
    nlohmann::ordered_json out;
    out["vaultRoot"] = root.toStdString();
    out["database"] = db.databasePath().toStdString();
    out["encrypted"] = db.isEncrypted();
    out["schemaVersion"] = counts.version;
    out["visits"] = counts.visits;
    out["bills"] = counts.bills;
    out["eobs"] = counts.eobs;
    out["flags"] = counts.flags;
    ctx.out << QString::fromStdString(out.dump()) << "\n";
    co_return 0;
}
const CliCommand::Registration reg {
    "status", CliSpec {"", "Show the vault, the database and row counts as JSON.", {}}, runStatus};
} // namespace
