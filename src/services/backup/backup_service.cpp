/*
 * Backs the vault up into one encrypted stream and restores such a stream. backup first looks up
 * the database key and opens the database. It then writes on a QtConcurrent thread through a
 * BackupEncryptor into a QSaveFile: a length-prefixed JSON manifest holding that key, the database
 * copied inside a write transaction, then the other vault files sorted by path, each preceded by
 * its path and size. restore reads that layout through a BackupDecryptor into a pid-named work
 * folder beside the target. Once the whole stream is read, it stores the key and renames the
 * folder onto the empty target.
 */
#include "services/backup/backup_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "platform/file_permissions.h"
#include "platform/process_liveness.h"
#include "services/backup/backup_decryptor.h"
#include "services/security/keychain_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <nlohmann/json.hpp>

namespace {

// The database file at the vault root; its companion files share this name followed by a dash.
const QString kDatabaseName = QStringLiteral("tallywick.db");
// Written into every manifest; readManifest refuses any other value.
constexpr int kFormat = 1;
// 1 MiB per read and write, so memory stays bounded whatever the file size.
constexpr qint64 kCopyBlock = 1 << 20;

// The plaintext inside the encrypted stream:
//   u32 manifest length, manifest JSON {"format", "createdAt", "databaseKey", "files", "bytes"}
//   per file: u16 path length, UTF-8 path relative to the vault ("/" separated), u64 size, bytes
//   u16 0 after the last file.
// The database comes first, under its own name.

struct VaultFile {
    // The "/"-separated path from the vault root, as stored in the backup and used for sorting.
    QString relative;
    QString absolute;
    // The size at listing time. It is written into the entry head before the copy, so a file that
    // shrinks later makes copyInto throw, and bytes added later are left out.
    qint64 size = 0;
};

// What a worker thread hands back: QtConcurrent carries only QException across threads.
template <typename T> struct Result {
    // Stays default-constructed when error is set; an empty error means the work succeeded.
    T value {};
    QString error;
};

// Matches "tallywick.db" and names such as "tallywick.db-wal", but only at the root, since paths
// inside subfolders begin with the folder name.
bool isDatabaseFile(const QString &relative)
{
    return relative == kDatabaseName || relative.startsWith(kDatabaseName + QLatin1Char('-'));
}

QList<VaultFile> listDocuments(const QString &root, const QString &skipPath)
{
    QList<VaultFile> files;
    const QDir base(root);
    // Hidden files are included; symlinks are skipped and not followed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = base.relativeFilePath(info.absoluteFilePath());
        // Copies still being written, and the database with its companions (taken separately).
        if (info.fileName().startsWith(LocalVaultService::partialPrefix()) || isDatabaseFile(relative))
            continue;
        // Keeps the backup being written out of itself when the target lies inside the vault.
        if (info.absoluteFilePath() == skipPath)
            continue;
        files.append({relative, info.absoluteFilePath(), info.size()});
    }
    // Sorting by relative path makes two backups of the same vault list their files in the same
    // order.
    std::sort(
        files.begin(), files.end(), [](const VaultFile &a, const VaultFile &b) { return a.relative < b.relative; });
    return files;
}

// A 10-byte path "docs/a.pdf" of 1000 bytes gives the bytes 0A 00, then the ten path bytes, then
// E8 03 00 00 00 00 00 00.
void writeEntryHead(BackupEncryptor &out, const QString &relative, qint64 size)
{
    const QByteArray path = relative.toUtf8();
    char head[2];
    qToLittleEndian(quint16(path.size()), head);
    out.write(head, 2);
    out.write(path);
    char sizeBytes[8];
    qToLittleEndian(quint64(size), sizeBytes);
    out.write(sizeBytes, 8);
}

/// Streams `size` bytes of the open file into the backup, reporting progress per block.
void copyInto(BackupEncryptor &out, QFile &file, qint64 size, BackupProgress &progress, const BackupProgressFn &report)
{
    QByteArray block(kCopyBlock, Qt::Uninitialized);
    qint64 left = size;
    while (left > 0) {
        // Never asks for more than is left of the listed size, so a file that grew is cut off at
        // that size.
        const qint64 got = file.read(block.data(), std::min(left, kCopyBlock));
        // A read of zero or fewer bytes before the listed size means the file shrank or failed.
        // Stopping here avoids a short entry that would put every later head out of place.
        if (got <= 0)
            throw AppException(
                QStringLiteral("The file %1 changed while it was being backed up.").arg(file.fileName()));
        out.write(block.constData(), got);
        left -= got;
        progress.bytesDone += got;
        if (report)
            report(progress);
    }
}

/// Copies the database file into the backup on the database worker, between a checkpoint and
/// the end of a write transaction: every commit is then in the main file, and no connection of
/// any process can change it while it is read. (The engine shipped on Debian is SQLite 3.15
/// underneath, without VACUUM INTO; a byte copy also keeps the file's own encryption, so the
/// restored file opens with the key stored beside it.)
void copyDatabase(AppDatabase &database, BackupEncryptor &out, BackupProgress &progress, const BackupProgressFn &report)
{
    // Runs on the database worker with its connection. The job is waited on below, so the captures
    // by reference stay valid.
    auto job = database.run([&](SqlConnection &conn) {
        const QString path = database.databasePath();
        // Attempts 1 to 4 go round again while the log holds pages; attempt 5 throws.
        for (int attempt = 1;; ++attempt) {
            // TRUNCATE copies the log's pages into the main file and empties the log, so a
            // zero-size -wal file means nothing is left outside the main file.
            conn.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            // The transaction object is destroyed on continue, so each new checkpoint runs outside
            // a transaction.
            SqlTransaction lock(conn);
            const QFileInfo wal(path + QStringLiteral("-wal"));
            // Another process committed between the checkpoint and the lock: its pages are still
            // only in the log. Let go and checkpoint again.
            if (wal.exists() && wal.size() > 0) {
                if (attempt == 5)
                    throw AppException(
                        QStringLiteral("The database is busy; close other Tallywick programs and try again."));
                continue;
            }
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw AppException(QStringLiteral("Cannot read the database: ") + file.errorString());
            const qint64 size = file.size();
            // The database's size joins the progress total only here, because the listing left the
            // database out.
            progress.bytesTotal += size;
            writeEntryHead(out, kDatabaseName, size);
            copyInto(out, file, size, progress, report);
            ++progress.filesDone;
            if (report)
                report(progress);
            return;
        }
    });
    // Blocks the backup's worker thread until the database worker has finished the copy.
    job.waitForFinished(); // rethrows the job's exception on this (worker) thread
}

QString errorText()
{
    // Only meaningful inside a catch block, where current_exception is the exception being
    // handled.
    return exceptionMessage(std::current_exception());
}

/// Removes what a restore wrote, and the work folders of restores that were killed.
void removeTree(const QString &dir)
{
    // An empty path is skipped, because QDir("") would mean the current directory.
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        QDir(dir).removeRecursively();
}

// Removes work folders such as ".tallywick-restoring-4242-Vault" when the pid part is not this
// process and no process with that pid is running. Names whose pid part does not parse are left in
// place.
void sweepKilledRestores(const QString &parent)
{
    const QDir dir(parent);
    const QStringList stale = dir.entryList(
        {BackupService::restoringPrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : stale) {
        bool ok = false;
        const qint64 pid
            = name.mid(BackupService::restoringPrefix().size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok && pid != QCoreApplication::applicationPid() && !ProcessLiveness::isRunning(pid))
            removeTree(dir.filePath(name));
    }
}

// Lets a path through only if joining it to the work folder stays under it. "docs/a.pdf" passes;
// "../x", "/etc/x", "a//b", "a/./b", "C:x" and "a\b" all fail.
bool isSafeRelativePath(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\'))
        || relative.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

struct Manifest {
    QString databaseKey;
    int files = 0;
    qint64 bytes = 0;
};

// Reads a u32 little-endian length, refuses anything over 1 MiB, then parses without exceptions. A
// parse failure yields a discarded value, which is not an object and so fails the check below.
Manifest readManifest(BackupDecryptor &in)
{
    const QByteArray lengthBytes = in.read(4);
    const quint32 length = qFromLittleEndian<quint32>(lengthBytes.constData());
    if (length > (1u << 20))
        throw AppException(QStringLiteral("The backup's table of contents is damaged."));
    const QByteArray text = in.read(length);
    const auto json = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (!json.is_object() || json.value("format", 0) != kFormat || !json.contains("databaseKey")
        || !json["databaseKey"].is_string())
        throw AppException(QStringLiteral("The backup's table of contents is not one this program can read."));
    Manifest manifest;
    manifest.databaseKey = QString::fromStdString(json["databaseKey"].get<std::string>());
    // files and bytes only seed the progress totals; a missing key reads as 0.
    manifest.files = json.value("files", 0);
    manifest.bytes = json.value("bytes", qint64(0));
    return manifest;
}

} // namespace

BackupService::BackupService(AppDatabase &database, KeychainService &keychain, LocalVaultService vault)
    : m_database(database), m_keychain(keychain), m_vault(std::move(vault))
{
}

// A path that exists but is not a folder counts as holding a file, so restore refuses it. Hidden
// and system files count; empty subfolders do not.
bool BackupService::holdsNoFile(const QString &dir)
{
    if (!QFileInfo::exists(dir))
        return true;
    if (!QFileInfo(dir).isDir())
        return false;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return !it.hasNext();
}

QCoro::Task<BackupOutcome> BackupService::backup(QString targetFile, QByteArray passphrase, BackupProgressFn progress)
{
    // The length is counted in bytes of the passphrase as given, not in characters.
    if (passphrase.size() < kMinPassphraseLength)
        throw AppException(
            QStringLiteral("The passphrase must be at least %1 characters long.").arg(kMinPassphraseLength));
    const QString root = m_vault.getRootDir();
    const QString target = QFileInfo(targetFile).absoluteFilePath();

    // The keyring is read before any file is opened, so a failure here leaves the target as it
    // was.
    const KeychainService::Lookup key = co_await m_keychain.lookUpDbKey();
    if (key.result == DbKeyLookup::StoreError)
        throw AppException(QStringLiteral("The keyring could not be read (") + key.error
            + QStringLiteral("). Unlock it and try again; no backup was written."));
    if (key.result == DbKeyLookup::NotFound)
        throw AppException(QStringLiteral("The database key is not in the keyring, so no backup can be made of the "
                                          "database. No backup was written."));
    // Awaited so the database is open before copyDatabase passes it a job.
    auto opening = m_database.ensureOpen();
    co_await opening;

    AppDatabase &database = m_database;
    const BackupEncryptor::Limits limits = m_limits;
    auto work = QtConcurrent::run([=, &database]() mutable {
        Result<BackupOutcome> result;
        try {
            // QSaveFile writes to a temporary file. If the lambda throws before commit, the
            // destructor discards that file and an existing target stays as it was.
            QSaveFile file(target);
            if (!file.open(QIODevice::WriteOnly))
                throw AppException(QStringLiteral("Cannot write the backup %1: %2").arg(target, file.errorString()));
            BackupEncryptor out(file, passphrase, limits);
            // Wiped as soon as the encryptor has derived the key from it.
            sodium_memzero(passphrase.data(), std::size_t(passphrase.size()));

            const QList<VaultFile> documents = listDocuments(root, target);
            BackupProgress done;
            // One more than the documents, counting the database that listDocuments leaves out.
            done.filesTotal = int(documents.size()) + 1;
            for (const VaultFile &f : documents)
                done.bytesTotal += f.size;

            nlohmann::ordered_json manifest;
            manifest["format"] = kFormat;
            manifest["createdAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
            manifest["databaseKey"] = key.key.toStdString();
            manifest["files"] = done.filesTotal;
            // This database size is read before the copy and may differ from the copied size; it
            // only feeds progress on restore.
            manifest["bytes"] = done.bytesTotal + QFileInfo(QDir(root).filePath(kDatabaseName)).size();
            QByteArray text = QByteArray::fromStdString(manifest.dump());
            char length[4];
            qToLittleEndian(quint32(text.size()), length);
            out.write(length, 4);
            out.write(text);
            // The manifest text holds the database key, so its buffer is wiped once the text has
            // been written.
            sodium_memzero(text.data(), std::size_t(text.size()));

            // The database entry comes first, before any document.
            copyDatabase(database, out, done, progress);
            for (const VaultFile &f : documents) {
                QFile in(f.absolute);
                if (!in.open(QIODevice::ReadOnly))
                    throw AppException(QStringLiteral("Cannot read %1: %2").arg(f.absolute, in.errorString()));
                writeEntryHead(out, f.relative, f.size);
                copyInto(out, in, f.size, done, progress);
                ++done.filesDone;
                if (progress)
                    progress(done);
            }
            // A zero path length marks the end of the entries; restore stops when it reads it.
            char end[2] = {0, 0};
            out.write(end, 2);
            // The final chunk must be pushed before commit, or the file would end without its
            // final tag.
            out.finish();
            // Owner-only read and write, because the file carries the database key.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // Until here the file has no name in the folder; commit gives it the target's at once.
            if (!file.commit())
                throw AppException(QStringLiteral("Cannot write the backup %1: %2").arg(target, file.errorString()));
            result.value = {target, done.filesDone, done.bytesDone};
        } catch (...) {
            result.error = errorText();
        }
        return result;
    });
    // The coroutine resumes when the worker returns, and the error text is rethrown on the
    // caller's side.
    const Result<BackupOutcome> result = co_await work;
    if (!result.error.isEmpty())
        throw AppException(result.error);
    DebugLog::write(QStringLiteral("✅ Backup written: %1 (%2 files)").arg(result.value.path).arg(result.value.files));
    co_return result.value;
}

QCoro::Task<BackupOutcome> BackupService::restore(
    QString backupFile, QByteArray passphrase, QString vaultDir, BackupProgressFn progress)
{
    // One cleaned absolute path, so the emptiness checks, the parent folder and the final rename
    // all refer to the same folder.
    const QString vault = QDir::cleanPath(QDir(vaultDir).absolutePath());
    const QString source = QFileInfo(backupFile).absoluteFilePath();
    if (!holdsNoFile(vault))
        throw AppException(QStringLiteral("The folder %1 is not empty. A backup is restored only into an empty "
                                          "folder; nothing was changed.")
                               .arg(vault));
    // Read once before the worker starts. Found means the two keys must match, NotFound means the
    // restored key is stored afterwards, and StoreError stops the restore here.
    const KeychainService::Lookup stored = co_await m_keychain.lookUpDbKey();
    if (stored.result == DbKeyLookup::StoreError)
        throw AppException(QStringLiteral("The keyring could not be read (") + stored.error
            + QStringLiteral("). Unlock it and try again; nothing was restored."));

    // The work folder is created beside the target, so the final rename only moves it within one
    // folder.
    const QString parent = QFileInfo(vault).absolutePath();
    if (!FilePermissions::makePrivateDir(parent))
        throw AppException(QStringLiteral("Cannot create folder: ") + parent);
    // Leftovers of killed restores are cleared first. The pid in the work folder's name keeps two
    // running processes from sharing one folder.
    sweepKilledRestores(parent);
    const QString work = QDir(parent).filePath(restoringPrefix() + QString::number(QCoreApplication::applicationPid())
        + QLatin1Char('-') + QFileInfo(vault).fileName());

    auto running = QtConcurrent::run([=]() mutable {
        Result<std::pair<BackupOutcome, QString>> result;
        try {
            QFile file(source);
            if (!file.open(QIODevice::ReadOnly))
                throw AppException(QStringLiteral("Cannot read the backup %1: %2").arg(source, file.errorString()));
            BackupDecryptor in(file, passphrase);
            sodium_memzero(passphrase.data(), std::size_t(passphrase.size()));
            const Manifest manifest = readManifest(in);
            if (stored.result == DbKeyLookup::Found && stored.key != manifest.databaseKey)
                throw AppException(QStringLiteral(
                    "This computer's keyring already holds a different database key, which another vault needs. "
                    "Restoring would leave one of the two unreadable; nothing was restored."));

            // Clears a folder left by an earlier failed run with this pid and vault name. NewOnly
            // below then needs a fresh tree.
            removeTree(work);
            if (!FilePermissions::makePrivateDir(work))
                throw AppException(QStringLiteral("Cannot create folder: ") + work);
            BackupProgress done;
            done.bytesTotal = manifest.bytes;
            done.filesTotal = manifest.files;
            QByteArray block(kCopyBlock, Qt::Uninitialized);
            for (;;) {
                // Each entry starts with its u16 path length; 0 is the end marker that backup
                // writes.
                const quint16 pathLength = qFromLittleEndian<quint16>(in.read(2).constData());
                if (pathLength == 0)
                    break;
                const QString relative = QString::fromUtf8(in.read(pathLength));
                const qint64 size = qint64(qFromLittleEndian<quint64>(in.read(8).constData()));
                // The size is stored as u64; values beyond the qint64 range come out negative
                // after the cast and are refused here.
                if (!isSafeRelativePath(relative) || size < 0)
                    throw AppException(QStringLiteral("The backup names a file outside the vault: ") + relative);
                const QString path = QDir(work).filePath(relative);
                if (!FilePermissions::makePrivateDir(QFileInfo(path).absolutePath()))
                    throw AppException(QStringLiteral("Cannot create folder: ") + QFileInfo(path).absolutePath());
                QFile out(path);
                // NewOnly makes a second entry with the same path fail instead of overwriting the
                // first one.
                if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                    throw AppException(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
                out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                for (qint64 left = size; left > 0;) {
                    const qint64 part = std::min(left, kCopyBlock);
                    in.read(block.data(), part);
                    if (out.write(block.constData(), part) != part)
                        throw AppException(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
                    left -= part;
                    done.bytesDone += part;
                    if (progress)
                        progress(done);
                }
                if (!out.flush())
                    throw AppException(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
                ++done.filesDone;
                if (progress)
                    progress(done);
            }
            // Reached only after the end marker. If it throws, the catch below removes the work
            // folder as well.
            in.expectEnd();
            result.value = {BackupOutcome {vault, done.filesDone, done.bytesDone}, manifest.databaseKey};
        } catch (...) {
            result.error = errorText();
            // Removed on the worker, so a failed restore leaves nothing beside the target.
            removeTree(work);
        }
        return result;
    });
    const auto result = co_await running;
    // Adds " Nothing was restored." unless the message already ends in "nothing was restored.", as
    // the key-clash message does.
    if (!result.error.isEmpty())
        throw AppException(result.error
            + (result.error.endsWith(QLatin1String("nothing was restored."))
                    ? QString()
                    : QStringLiteral(" Nothing was restored.")));

    try {
        // The key goes in before the vault takes its name: a kill in between leaves a key without
        // a database, which the next start simply uses for a new one.
        if (stored.result == DbKeyLookup::NotFound) {
            auto storing = m_keychain.storeRestoredKey(result.value.second);
            co_await storing;
        }
        // Files may have arrived while the worker ran; without this check, removeRecursively below
        // would delete them.
        if (!holdsNoFile(vault))
            throw AppException(QStringLiteral("The folder %1 received files during the restore.").arg(vault));
        // Empty folders (a vault's standard folders) give way to the restored tree.
        if (QFileInfo::exists(vault) && !QDir(vault).removeRecursively())
            throw AppException(QStringLiteral("Cannot replace the empty folder ") + vault);
        // The work folder takes the target's name in a single rename, so the vault appears whole
        // or not at all.
        if (!QDir().rename(work, vault))
            throw AppException(QStringLiteral("Cannot move the restored vault to ") + vault);
    } catch (...) {
        const QString error = errorText();
        // Any failure in this last step also removes the work folder before the error is passed
        // on.
        removeTree(work);
        throw AppException(error + QStringLiteral(" Nothing was restored."));
    }
    DebugLog::write(QStringLiteral("✅ Backup restored into %1 (%2 files)").arg(vault).arg(result.value.first.files));
    co_return result.value.first;
}
