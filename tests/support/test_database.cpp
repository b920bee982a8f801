/*
 * Owns a temporary vault folder, an in-memory keyring and a database over them; options left empty
 * fall back to these on construction and reopen.
 */
#include "support/test_database.h"

#include <QDir>

TestDatabase::TestDatabase(AppDatabaseOptions options)
    : m_store(std::make_shared<MemoryCredentialStore>()), m_keychain(std::make_unique<KeychainService>(m_store))
{
    m_db = std::make_unique<AppDatabase>(withDefaults(std::move(options)));
}

AppDatabaseOptions TestDatabase::withDefaults(AppDatabaseOptions options)
{
    if (!options.rootDir) {
        const QString root = m_dir.path();
        options.rootDir = [root] { return root; };
    }
    if (!options.keychain)
        options.keychain = m_keychain.get();
    return options;
}

QString TestDatabase::path() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("tallywick.db"));
}

void TestDatabase::reopen(AppDatabaseOptions options)
{
    // Resetting first closes the old connection before the new one opens the same file.
    m_db.reset();
    m_db = std::make_unique<AppDatabase>(withDefaults(std::move(options)));
}
