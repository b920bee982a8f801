/*
 * Loads an engine library, resolves every function the program calls into the function table, and
 * confirms the library is SQLCipher by asking for its cipher version on an in-memory probe. load
 * walks the candidate list and returns the first engine that passes; failures are logged and
 * skipped, and once the list runs out it throws, so no unencrypted engine is ever returned. The
 * engine owns the library handle, so connections keep the library loaded through their shared
 * pointer to it.
 */
#include "database/sqlite_engine.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/sql_connection.h"
#include "platform/shared_library.h"

#include <QFileInfo>

SqliteEngine::~SqliteEngine() = default;

std::shared_ptr<SqliteEngine> SqliteEngine::fromLibrary(const QString &path, bool sqlcipher)
{
    // The constructor is private, so make_shared cannot reach it and plain new is used.
    std::shared_ptr<SqliteEngine> engine(new SqliteEngine);
    // The handle is stored in the engine because the function pointers are valid only while the
    // library stays loaded.
    engine->m_library = SharedLibrary::load(path);
    engine->m_path = path;
    engine->m_sqlcipher = sqlcipher;
    SqliteApi &a = engine->m_api;
    const SharedLibrary &lib = *engine->m_library;
    // Each lookup casts the raw symbol to the exact pointer type of its field; any missing name
    // throws, so a partly filled table is never returned.
    auto bind = [&](auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.symbol(name));
        if (!fn)
            throw AppException(QStringLiteral("missing symbol ") + QLatin1String(name));
    };
    bind(a.open_v2, "sqlite3_open_v2");
    bind(a.close_v2, "sqlite3_close_v2");
    bind(a.exec, "sqlite3_exec");
    bind(a.prepare_v2, "sqlite3_prepare_v2");
    bind(a.step, "sqlite3_step");
    bind(a.reset, "sqlite3_reset");
    bind(a.clear_bindings, "sqlite3_clear_bindings");
    bind(a.finalize, "sqlite3_finalize");
    bind(a.bind_null, "sqlite3_bind_null");
    bind(a.bind_int64, "sqlite3_bind_int64");
    bind(a.bind_double, "sqlite3_bind_double");
    bind(a.bind_text, "sqlite3_bind_text");
    bind(a.column_count, "sqlite3_column_count");
    bind(a.column_type, "sqlite3_column_type");
    bind(a.column_int64, "sqlite3_column_int64");
    bind(a.column_double, "sqlite3_column_double");
    bind(a.column_text, "sqlite3_column_text");
    bind(a.column_bytes, "sqlite3_column_bytes");
    bind(a.column_name, "sqlite3_column_name");
    bind(a.errmsg, "sqlite3_errmsg");
    bind(a.extended_errcode, "sqlite3_extended_errcode");
    bind(a.changes, "sqlite3_changes");
    bind(a.last_insert_rowid, "sqlite3_last_insert_rowid");
    bind(a.free, "sqlite3_free");
    bind(a.libversion, "sqlite3_libversion");
    bind(a.busy_timeout, "sqlite3_busy_timeout");
    return engine;
}

namespace {
// SQLCipher answers PRAGMA cipher_version with its version; any other SQLite build ignores the
// pragma. Asked on a private in-memory database, before the engine ever sees a key.
QString cipherVersion(const std::shared_ptr<SqliteEngine> &engine)
{
    SqlConnection probe(engine, QStringLiteral(":memory:"));
    const SqlValue v = probe.scalar(QStringLiteral("PRAGMA cipher_version"));
    const QString *text = std::get_if<QString>(&v);
    return text ? *text : QString();
}
} // namespace

std::shared_ptr<SqliteEngine> SqliteEngine::load(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        // A name containing a slash or backslash is treated as a file path and skipped quietly
        // when absent; a bare name is left to the system's library search.
        const bool isPath = candidate.contains(QLatin1Char('/')) || candidate.contains(QLatin1Char('\\'));
        if (isPath && !QFileInfo::exists(candidate))
            continue;
        try {
            // The engine is marked as SQLCipher before the check; one that fails the check is
            // dropped, which unloads its library.
            auto engine = fromLibrary(candidate, true);
            const QString version = cipherVersion(engine);
            if (version.isEmpty()) {
                DebugLog::write(QStringLiteral("⚠️ Could not load SQLCipher from ") + candidate
                    + QStringLiteral(": the library is not SQLCipher (no answer to PRAGMA cipher_version)"));
                continue;
            }
            DebugLog::write(QStringLiteral("✅ SQLCipher DLL loaded from: ") + candidate);
            return engine;
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            // A system library that is simply not installed counts as missing.
            if (!isPath && message.contains(QLatin1String("No such file")))
                continue;
            DebugLog::write(
                QStringLiteral("⚠️ Could not load SQLCipher from ") + candidate + QStringLiteral(": ") + message);
        }
    }
    // A medical database is never created or opened without encryption.
    DebugLog::write(QStringLiteral("❌ SQLCipher not found; the database is not opened without encryption."));
    throw AppException(QStringLiteral("SQLCipher is not available, so the encrypted database cannot be opened; the "
                                      "program never keeps your records unencrypted. Install SQLCipher (the "
                                      "libsqlcipher package) or place its library beside the program in the folder "
                                      "sqlcipher."));
}
