#include "database/app_database.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/sqlite_engine.h"
#include "platform/file_permissions.h"
#include "platform/sqlite_engine_paths.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace {
// The database and its companions are readable by their owner only; the engine gives the -wal and
// -shm files the database file's mode when it creates them.
void restrictDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix))
            FilePermissions::restrictFile(path + suffix);
    }
}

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
    if (m_options.engineCandidates.isEmpty())
        m_options.engineCandidates = SqliteEnginePaths::sqlcipherCandidates();
    m_thread.setObjectName(QStringLiteral("database"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AppDatabase::~AppDatabase()
{
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

QString AppDatabase::databasePath() const
{
    QMutexLocker lock(&m_pathMutex);
    return m_path;
}

void AppDatabase::post(DatabaseWorker::Job job)
{
    // Held across the check and the enqueue so that a retryable failure (below) either answers
    // this job or leaves it to the next opening, never to nobody.
    QMutexLocker lock(&m_openMutex);
    if (!m_openingStarted.exchange(true)) {
        // The opening runs on this object's thread (the credential store needs its event loop);
        // the worker holds every job back until it is done.
        QMetaObject::invokeMethod(
            this, [this] { m_opening.emplace(open()); }, Qt::AutoConnection);
    }
    m_worker->enqueue(std::move(job));
}

QCoro::Task<void> AppDatabase::ensureOpen()
{
    // Made outside the co_await expression: g++ 12 destroys temporaries inside one twice.
    auto job = run([](SqlConnection &) {});
    co_await job;
}

QCoro::Task<QString> AppDatabase::retrieveKey(QString path)
{
    // The owner may close the database while the credential store has not answered yet.
    const QPointer<AppDatabase> self(this);
    const auto closed = [] { return AppException(QStringLiteral("The database is closed")); };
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
            if (!self)
                throw closed();
        }
        try {
            QString key = co_await m_options.keychain->getOrGenerateDbKey(path);
            if (!self)
                throw closed();
            if (key.isEmpty())
                throw AppException(QStringLiteral("Database encryption key is empty"));
            co_return key;
        } catch (const std::exception &) {
            if (!self)
                throw closed();
            lastError = exceptionMessage(std::current_exception());
        }
        if (n < attempts) {
            DebugLog::write(QStringLiteral("⚠️ Keychain access attempt %1 failed: ").arg(n) + lastError);
        } else {
            DebugLog::write(QStringLiteral("❌ Keychain access error after %1 attempts: ").arg(attempts) + lastError);
            DebugLog::write(
                QStringLiteral("Stack trace: AppDatabase::retrieveKey <- KeychainService::getOrGenerateDbKey"));
        }
    }
    throw AppException(
        QStringLiteral("Unable to access secure storage. Please unlock your keychain or re-authorize the app.")
        + QStringLiteral("\n\nError: ") + lastError);
}

QCoro::Task<void> AppDatabase::open()
{
    const QPointer<AppDatabase> self(this);
    try {
        auto engine = SqliteEngine::load(m_options.engineCandidates);
        m_encrypted = engine->isSqlCipher();

        const QString path = QDir(m_options.rootDir()).filePath(QStringLiteral("tallywick.db"));
        {
            QMutexLocker lock(&m_pathMutex);
            m_path = path;
        }
        DebugLog::write(QStringLiteral("📂 Using vault database at: ") + path);
        DebugLog::write(QStringLiteral("📄 Database file exists: ")
            + (QFileInfo::exists(path) ? QStringLiteral("true") : QStringLiteral("false")));
        restrictDatabaseFiles(path);

        std::exception_ptr keyError;
        QString key;
        try {
            key = co_await retrieveKey(path);
        } catch (...) {
            keyError = std::current_exception();
        }
        // Closed while the key was on its way: the worker has answered the waiting statements.
        if (!self)
            co_return;
        if (keyError) {
            // A locked keyring or a key still to be restored: the statements waiting now get the
            // error, and the next statement looks the key up again.
            std::deque<DatabaseWorker::Job> waiting;
            {
                QMutexLocker lock(&m_openMutex);
                m_openingStarted.store(false);
                waiting = m_worker->takeWaiting();
            }
            for (DatabaseWorker::Job &job : waiting)
                job(nullptr, keyError);
            co_return;
        }
        // Made here, private, before the engine creates it with the umask's mode.
        FilePermissions::createPrivateFile(path);
        m_worker->openWith({std::move(engine), path, std::move(key)});
    } catch (...) {
        if (self)
            m_worker->failWith(std::current_exception());
    }
}
