/*
 * Gives the app its database key through a credential store: instance() builds one shared service
 * on the keychain, wrapped in a delaying store when an environment variable asks for it, and
 * getOrGenerateDbKey returns the stored key or creates, stores and returns a new one.
 */
#include "services/keychain_service.h"

#include "platform/keychain_credential_store.h"
#include "platform/slow_credential_store.h"

#include <QRandomGenerator>

KeychainService::KeychainService(std::shared_ptr<CredentialStore> store) : m_store(std::move(store)) {}

KeychainService &KeychainService::instance()
{
    // Built on the first call only; later calls return the same service.
    static KeychainService service([]() -> std::shared_ptr<CredentialStore> {
        auto store = std::make_shared<KeychainCredentialStore>();
        // Benchmarks measure start-up against a keyring that takes this long to answer.
        bool ok = false;
        const int delayMs = qEnvironmentVariableIntValue("TALLYWICK_KEYRING_DELAY_MS", &ok);
        // ok stays false when the variable is unset or not a number, and zero or negative delays
        // keep the plain store.
        if (ok && delayMs > 0)
            return std::make_shared<SlowCredentialStore>(std::move(store), std::chrono::milliseconds(delayMs));
        return store;
    }());
    return service;
}

QCoro::Task<QString> KeychainService::getOrGenerateDbKey()
{
    const std::optional<QString> stored = co_await m_store->read(kKeyEntry);
    // An empty stored value counts as missing, so a new key replaces it.
    if (stored && !stored->isEmpty())
        co_return *stored;

    // QRandomGenerator::system() draws from the operating system's secure source.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // 8 words of 4 bytes give 32 bytes, which hex encoding turns into 64 characters.
    QByteArray bytes(reinterpret_cast<const char *>(words.data()), 32);
    const QString key = QString::fromLatin1(bytes.toHex());
    bytes.fill('\0');

    // The key entry is written before the entry marking it as generated.
    co_await m_store->write(kKeyEntry, key);
    co_await m_store->write(kGeneratedEntry, QStringLiteral("true"));
    co_return key;
}
