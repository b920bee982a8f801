/*
 * Wraps Console's secret-line reading for passphrases and codes. readNew asks a second time only
 * when input is interactive, so piped input is read as a single line.
 */
#include "cli/passphrase_input.h"

#include "platform/console.h"

#include <QTextStream>

#include <sodium.h>

std::optional<QByteArray> PassphraseInput::readNew(QTextStream &err)
{
    std::optional<QByteArray> first = Console::readSecretLine(QStringLiteral("Passphrase for the backup: "));
    if (!first || !Console::inputIsInteractive())
        return first;
    std::optional<QByteArray> second = Console::readSecretLine(QStringLiteral("The same passphrase again: "));
    const bool same = second && *second == *first;
    // The second copy is wiped once it has been compared. The first is wiped only when it is
    // refused, because otherwise it is handed back.
    if (second)
        sodium_memzero(second->data(), std::size_t(second->size()));
    if (!same) {
        sodium_memzero(first->data(), std::size_t(first->size()));
        err << "The two passphrases differ.\n";
        err.flush();
        return std::nullopt;
    }
    return first;
}

std::optional<QByteArray> PassphraseInput::read(const char *prompt)
{
    return Console::readSecretLine(QString::fromUtf8(prompt));
}
