/*
 * Turns the keyring's database key into a printable recovery code, and takes a code back into the
 * keyring. code() refuses both a store failure and a missing entry. recover() requires the
 * database file, decodes the code (checking its checksum), tries the key on a worker thread, and
 * only then calls storeRestoredKey.
 */
#include "services/security/key_recovery.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/database_key_check.h"
#include "platform/sqlite_engine_paths.h"
#include "services/security/keychain_service.h"
#include "services/security/recovery_code.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

KeyRecovery::KeyRecovery(KeychainService &keychain, LocalVaultService vault)
    : m_keychain(keychain), m_vault(std::move(vault))
{
}

QString KeyRecovery::databasePath() const
{
    return QDir(m_vault.getRootDir()).filePath(QStringLiteral("tallywick.db"));
}

QCoro::Task<QString> KeyRecovery::code()
{
    auto looking = m_keychain.lookUpDbKey();
    const auto key = co_await looking;
    if (key.result == DbKeyLookup::StoreError)
        throw AppException(QStringLiteral("The keyring could not be read (") + key.error + QStringLiteral(")."));
    if (key.result == DbKeyLookup::NotFound)
        throw AppException(QStringLiteral("The database key is not in the keyring."));
    co_return RecoveryCode::fromKey(key.key);
}

QCoro::Task<void> KeyRecovery::recover(QString code)
{
    const QString database = databasePath();
    if (!QFileInfo(database).isFile())
        throw AppException(QStringLiteral("There is no database at %1; nothing was stored.").arg(database));
    const QString key = RecoveryCode::toKey(code);
    const QStringList engines = SqliteEnginePaths::sqlcipherCandidates();
    // The engine list, path and key are captured by value, so the worker needs nothing from this
    // coroutine's frame while it runs.
    auto checking
        = QtConcurrent::run([engines, database, key] { return DatabaseKeyCheck::opens(engines, database, key); });
    const bool opens = co_await checking;
    if (!opens)
        throw AppException(
            QStringLiteral("This recovery code does not open the database at %1; nothing was stored.").arg(database));
    // Reached only once the key opens the database; storeRestoredKey may still refuse it when a
    // different key is stored.
    auto storing = m_keychain.storeRestoredKey(key);
    co_await storing;
    DebugLog::write(QStringLiteral("🔐 Database key restored from a recovery code"));
}
