/*
 * Reads and writes text secrets in the system keychain under one service name. Each call runs a
 * QtKeychain job and suspends until the job's finished signal.
 */
#include "platform/keychain_credential_store.h"

#include "base/app_exception.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    // The job is a local on this coroutine's frame, so it must not delete itself after it
    // finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // A missing entry is an ordinary answer and yields nullopt; any other error throws with the
    // keychain's message.
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throw AppException(job.errorString());
    co_return job.textData();
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(value);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError)
        throw AppException(job.errorString());
}
