#include "database/app_database.h"

#include "database/sqlite_engine.h"
#include "platform/sqlite_engine_paths.h"
#include "base/app_exception.h"
#include "base/debug_log.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

#include <stdexcept>

namespace {
std::atomic<AppDatabase *> g_instance{nullptr};

AppDatabaseOptions requireOwnerParts(AppDatabaseOptions options)
{
    if (!options.rootDir || !options.keychain)
        throw std::invalid_argument("AppDatabase needs a vault root and a key source from its owner");
    return options;
}
} // namespace

AppDatabase::AppDatabase(AppDatabaseOptions options)
    : m_options(requireOwnerParts(std::move(options))), m_worker(new DatabaseWorker)
{
    if (m_options.engineCandidates.isEmpty() && m_options.plainEngine.isEmpty())
        m_options.engineCandidates = SqliteEnginePaths::sqlcipherCandidates();
    if (m_options.plainEngine.isEmpty())
        m_options.plainEngine = SqliteEnginePaths::plainSqlite();
    m_thread.setObjectName(QStringLiteral("database"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AppDatabase::~AppDatabase()
{
    AppDatabase *self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

AppDatabase &AppDatabase::instance()
{
    AppDatabase *db = g_instance.load();
    if (!db)
        throw AppException(QStringLiteral("The database is not available"));
    return *db;
}

void AppDatabase::setInstance(AppDatabase *database) { g_instance.store(database); }

QString AppDatabase::databasePath() const
{
    QMutexLocker lock(&m_pathMutex);
    return m_path;
}

void AppDatabase::post(DatabaseWorker::Job job)
{
    if (!m_openingStarted.exchange(true)) {
        // The opening runs on this object's thread (the credential store needs its event loop);
        // the worker holds every job back until it is done.
        QMetaObject::invokeMethod(this, [this] { m_opening.emplace(open()); }, Qt::AutoConnection);
    }
    m_worker->enqueue(std::move(job));
}

QCoro::Task<void> AppDatabase::ensureOpen()
{
    // Made outside the co_await expression: g++ 12 destroys temporaries inside one twice.
    auto job = run([](SqlConnection &) {});
    co_await job;
}

QCoro::Task<QString> AppDatabase::retrieveKey()
{
    constexpr int attempts = 3;
    QString lastError;
    for (int n = 1; n <= attempts; ++n) {
        if (n >= 2) {
            DebugLog::write(QStringLiteral("🔄 Retrying keychain access (attempt %1/%2)...").arg(n).arg(attempts));
            QTimer wait;
            wait.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
            wait.setSingleShot(true);
            wait.start(m_options.retryWait);
            co_await qCoro(wait).waitForTimeout();
        }
        try {
            QString key = co_await m_options.keychain->getOrGenerateDbKey();
            if (key.isEmpty())
                throw AppException(QStringLiteral("Database encryption key is empty"));
            co_return key;
        } catch (const std::exception &) {
            lastError = exceptionMessage(std::current_exception());
        }
        if (n < attempts) {
            DebugLog::write(QStringLiteral("⚠️ Keychain access attempt %1 failed: ").arg(n) + lastError);
        } else {
            DebugLog::write(QStringLiteral("❌ Keychain access error after %1 attempts: ").arg(attempts) + lastError);
            DebugLog::write(QStringLiteral("Stack trace: AppDatabase::retrieveKey <- KeychainService::getOrGenerateDbKey"));
        }
    }
    throw AppException(QStringLiteral("Unable to access secure storage. Please unlock your keychain or re-authorize the app.")
                       + QStringLiteral("\n\nError: ") + lastError);
}

QCoro::Task<void> AppDatabase::open()
{
    try {
        auto engine = SqliteEngine::load(m_options.engineCandidates, m_options.plainEngine);
        m_encrypted = engine->isSqlCipher();

        const QString path = QDir(m_options.rootDir()).filePath(QStringLiteral("tallywick.db"));
        {
            QMutexLocker lock(&m_pathMutex);
            m_path = path;
        }
        DebugLog::write(QStringLiteral("📂 Using vault database at: ") + path);
        DebugLog::write(QStringLiteral("📄 Database file exists: ")
                        + (QFileInfo::exists(path) ? QStringLiteral("true") : QStringLiteral("false")));

        QString key = co_await retrieveKey();
        m_worker->openWith({std::move(engine), path, std::move(key)});
    } catch (...) {
        m_worker->failWith(std::current_exception());
    }
}
