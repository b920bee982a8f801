/*
 * Keeps a name-keyed table of subcommands. Each command file fills it through a static
 * Registration, and all() reads it back. It also gives CliContext its checks on the vault root the
 * preferences name.
 */
#include "cli/cli_command.h"

#include "services/vault/vault_root.h"

namespace {
// A function-local static is built on first use, so registrations run by other files' static
// initialisers find the map ready.
std::map<QString, CliCommand::Entry> &table()
{
    static std::map<QString, CliCommand::Entry> t;
    return t;
}
} // namespace

CliCommand::Registration::Registration(const char *name, CliSpec info, CliHandler handler)
{
    const QString n = QString::fromUtf8(name);
    const QString syntax = QString::fromUtf8(info.syntax);
    // For example, "export" with syntax "[--date YYYY-MM-DD]" gets the usage line "export [--date
    // YYYY-MM-DD]", while an empty syntax leaves just the name. A second registration of the same
    // name replaces the first.
    table()[n] = Entry {syntax.isEmpty() ? n : n + QLatin1Char(' ') + syntax, QString::fromUtf8(info.summary),
        std::move(info.declare), false, std::move(handler), info.vault};
}

CliCommand::Registration::Registration(const char *name, const char *usage, CliHandler handler)
{
    // The sixth member is not given here, so a self-parsing command keeps the default
    // VaultUse::reads.
    table()[QString::fromUtf8(name)] = Entry {QString::fromUtf8(usage), QString(), {}, true, std::move(handler)};
}

std::optional<QString> CliContext::existingVault() const
{
    const QString root = VaultRoot::path(services->prefs());
    if (VaultRoot::holdsVault(root))
        return root;
    err << "No vault at " << root
        << ": the folder holds no tallywick.db. Name the vault with --vault DIR; import starts a new one.\n";
    return std::nullopt;
}

void CliContext::announceNewVault()
{
    const QString root = VaultRoot::path(services->prefs());
    // The message is printed only for a root that held no vault when the run began and holds one
    // now, and only once.
    if (hadVault || newVaultAnnounced || !VaultRoot::holdsVault(root))
        return;
    newVaultAnnounced = true;
    err << "Created a new vault at " << root << ".\n";
}

const std::map<QString, CliCommand::Entry> &CliCommand::all()
{
    return table();
}
