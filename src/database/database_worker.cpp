#include "database/database_worker.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/cipher_settings.h"
#include "database/tables.h"

#include <QFileInfo>
#include <QLockFile>
#include <QMutexLocker>
#include <QThread>

DatabaseWorker::DatabaseWorker() = default;

DatabaseWorker::~DatabaseWorker()
{
    // Jobs still queued at shutdown are answered with an error rather than left hanging.
    std::deque<Job> left;
    {
        QMutexLocker lock(&m_mutex);
        left.swap(m_jobs);
    }
    const auto closed = std::make_exception_ptr(AppException(QStringLiteral("The database is closed")));
    for (Job &job : left)
        job(nullptr, closed);
}

void DatabaseWorker::enqueue(Job job)
{
    QMutexLocker lock(&m_mutex);
    m_jobs.push_back(std::move(job));
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(this, &DatabaseWorker::drain, Qt::QueuedConnection);
    }
}

void DatabaseWorker::openWith(OpenParams params)
{
    QMetaObject::invokeMethod(
        this, [this, params = std::move(params)]() mutable { doOpen(std::move(params)); }, Qt::QueuedConnection);
}

void DatabaseWorker::failWith(std::exception_ptr error)
{
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            m_state = State::Failed;
            m_error = error;
            drain();
        },
        Qt::QueuedConnection);
}

std::deque<DatabaseWorker::Job> DatabaseWorker::takeWaiting()
{
    std::deque<Job> taken;
    QMutexLocker lock(&m_mutex);
    taken.swap(m_jobs);
    return taken;
}

namespace {
// A new file takes its cipher salt from the connection that writes its first page. A connection
// keyed while the file was still empty made up a salt of its own, and can never read what another
// process wrote there ("file is encrypted or is not a database"). So whoever finds the file empty
// creates it under a lock that this user's processes share, completely (first page, schema)
// before anyone else keys a connection on it; a process that waited finds the file made.
std::unique_ptr<QLockFile> lockIfNew(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists() && file.size() > 0)
        return nullptr;
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral("-create.lock"));
    if (!lock->tryLock(60000))
        throw AppException(QStringLiteral("Another program is creating the database ") + path
            + QStringLiteral("; try again in a moment."));
    return lock;
}
} // namespace

void DatabaseWorker::doOpen(OpenParams params)
{
    try {
        const std::unique_ptr<QLockFile> creating = lockIfNew(params.path);
        auto conn = std::make_unique<SqlConnection>(params.engine, params.path);
        CipherSettings::applyKey(*conn, std::move(params.key));
        DebugLog::write(QStringLiteral("🔐 SQLCipher encryption key set (AES-256)"));
        CipherSettings::applyFormat(*conn);
        try {
            conn->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
            DebugLog::write(QStringLiteral("✅ Database encryption verified - can read encrypted database"));
        } catch (const std::exception &e) {
            DebugLog::write(QStringLiteral("⚠️ Database encryption setup: ") + QString::fromUtf8(e.what()));
        }
        DebugLog::write(QStringLiteral("🔐 SQLCipher security settings applied (AES-256, 64K iterations)"));
        // WAL with synchronous=NORMAL: a commit survives a crash of the program; after a power
        // loss the last commits may be lost but the file stays consistent.
        conn->scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        conn->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // Keep up to 64 MB of decrypted pages: a full read of the bills (search, the document
        // list) then decrypts each page once instead of on every read.
        conn->exec(QStringLiteral("PRAGMA cache_size = -65536"));
        Tables::migrate(*conn);
        // The new schema reaches the file itself before the others come in.
        if (creating)
            conn->scalar(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        m_conn = std::move(conn);
        m_state = State::Open;
        m_open = true;
    } catch (...) {
        m_error = std::current_exception();
        m_state = State::Failed;
    }
    drain();
}

void DatabaseWorker::drain()
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            if (m_state == State::Waiting || m_jobs.empty()) {
                m_drainPosted = false;
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(m_conn.get(), m_state == State::Failed ? m_error : std::exception_ptr());
    }
}
