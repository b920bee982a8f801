#pragma once

#include "services/backup/backup_encryptor.h"
#include "services/vault/local_vault_service.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class AppDatabase;
class KeychainService;

/// How far a backup or a restore has come. Totals are known from the start (the database's
/// share is its size when the backup began).
struct BackupProgress {
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    int filesDone = 0;
    int filesTotal = 0;
};

/// Called on the worker thread that does the work; a receiver on another thread must post it on.
using BackupProgressFn = std::function<void(const BackupProgress &)>;

struct BackupOutcome {
    QString path; // the backup file, or the restored vault folder
    int files = 0; // the database and the documents
    qint64 bytes = 0;
};

/// Backs the vault up into one encrypted file and restores such a file into an empty folder.
/// The file holds the database (a consistent copy taken on the database worker), its key and
/// every other file of the vault at its relative path, encrypted under a key derived from the
/// user's passphrase (BackupEncryptor). Both directions work off the caller's thread; neither
/// leaves anything half-made under its final name when it fails or is killed.
class BackupService {
public:
    BackupService(AppDatabase &database, KeychainService &keychain, LocalVaultService vault);

    /// Argon2id limits for new backups (tests make them cheap).
    void setLimits(BackupEncryptor::Limits limits) { m_limits = limits; }

    /// Writes the backup to `targetFile` (replacing it only once the new one is complete).
    /// Throws AppException with the reason when anything fails.
    QCoro::Task<BackupOutcome> backup(QString targetFile, QByteArray passphrase, BackupProgressFn progress = {});

    /// Restores the backup into `vaultDir`, which must hold no file (empty folders are fine; it is
    /// created when missing). The passphrase is checked and every chunk authenticated before
    /// anything is moved into place; the database key goes into the keyring. Throws AppException
    /// with the reason, and then nothing has been written.
    QCoro::Task<BackupOutcome> restore(
        QString backupFile, QByteArray passphrase, QString vaultDir, BackupProgressFn progress = {});

    /// True when the folder does not exist or holds no file at any depth.
    static bool holdsNoFile(const QString &dir);
    /// The shortest passphrase a backup is made with.
    static constexpr int kMinPassphraseLength = 8;
    /// Name start of the folders a restore works in, beside the target; followed by the pid.
    static QString restoringPrefix() { return QStringLiteral(".tallywick-restoring-"); }

private:
    AppDatabase &m_database;
    KeychainService &m_keychain;
    LocalVaultService m_vault;
    BackupEncryptor::Limits m_limits;
};
