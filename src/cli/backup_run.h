#pragma once

#include "cli/cli_command.h"
#include "services/backup/backup_service.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

/// What the backup and restore commands do alike: take one backup file argument, read the
/// passphrase, run the work under a progress line and print its outcome or its failure.
namespace BackupRun {
/// The work: a backup or a restore with the passphrase, reporting its progress.
using Work = std::function<QCoro::Task<BackupOutcome>(QByteArray passphrase, BackupProgressFn progress)>;

/// The usage error's exit code unless the arguments are one backup file.
std::optional<int> checkFileArgument(CliContext &ctx);
/// Runs `work` with `passphrase` (none: prints `noPassphrase` and fails) under a progress line
/// headed `verb`; the passphrase is wiped as soon as the work has taken it. Prints `done` of the
/// outcome on standard output, or the failure on standard error.
QCoro::Task<int> run(CliContext &ctx, std::optional<QByteArray> passphrase, const char *noPassphrase, QString verb,
    Work work, std::function<QString(const BackupOutcome &)> done);
} // namespace BackupRun
