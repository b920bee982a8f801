#pragma once

#include "platform/credential_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>

/// A credential store that answers each call only after a delay, as a locked or remote keyring
/// does; the start-up benchmark shows with it that the window does not wait for the keyring.
class SlowCredentialStore : public CredentialStore {
public:
    SlowCredentialStore(std::shared_ptr<CredentialStore> inner, std::chrono::milliseconds delay)
        : m_inner(std::move(inner)), m_delay(delay)
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await QCoro::sleepFor(m_delay);
        auto answer = m_inner->read(std::move(key));
        co_return co_await std::move(answer);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        co_await QCoro::sleepFor(m_delay);
        auto done = m_inner->write(std::move(key), std::move(value));
        co_await std::move(done);
    }

private:
    std::shared_ptr<CredentialStore> m_inner;
    std::chrono::milliseconds m_delay;
};
