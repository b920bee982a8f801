#include "database/sqlite_engine.h"

#include "platform/shared_library.h"
#include "base/app_exception.h"
#include "base/debug_log.h"

#include <QFileInfo>

SqliteEngine::~SqliteEngine() = default;

std::shared_ptr<SqliteEngine> SqliteEngine::fromLibrary(const QString &path, bool sqlcipher)
{
    std::shared_ptr<SqliteEngine> engine(new SqliteEngine);
    engine->m_library = SharedLibrary::load(path);
    engine->m_path = path;
    engine->m_sqlcipher = sqlcipher;
    SqliteApi &a = engine->m_api;
    const SharedLibrary &lib = *engine->m_library;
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

std::shared_ptr<SqliteEngine> SqliteEngine::load(const QStringList &candidates, const QString &plainLibrary)
{
    try {
        for (const QString &candidate : candidates) {
            const bool isPath = candidate.contains(QLatin1Char('/')) || candidate.contains(QLatin1Char('\\'));
            if (isPath && !QFileInfo::exists(candidate))
                continue;
            try {
                auto engine = fromLibrary(candidate, true);
                DebugLog::write(QStringLiteral("✅ SQLCipher DLL loaded from: ") + candidate);
                return engine;
            } catch (const AppException &e) {
                // A system library that is simply not installed counts as missing.
                if (!isPath && e.message().contains(QLatin1String("No such file")))
                    continue;
                DebugLog::write(QStringLiteral("⚠️ Could not load SQLCipher from ") + candidate + QStringLiteral(": ")
                                + e.message());
            }
        }
        DebugLog::write(QStringLiteral("⚠️ SQLCipher DLL not found. Using standard SQLite (no encryption)."));
        DebugLog::write(QStringLiteral("   Place sqlite3.dll in: windows/sqlcipher/sqlite3.dll"));
    } catch (const std::exception &e) {
        DebugLog::write(QStringLiteral("⚠️ Error loading SQLCipher: ") + QString::fromUtf8(e.what()));
    }
    return fromLibrary(plainLibrary, false);
}
