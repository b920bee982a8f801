#pragma once

#include <QByteArray>

#include <optional>

class QTextStream;

/// Passphrases and codes for the tool: from standard input when it is not a terminal (one line),
/// otherwise asked on the terminal without echo. Never taken from the command line.
namespace PassphraseInput {
/// A new passphrase: asked twice on a terminal; none when the two differ or input ended.
std::optional<QByteArray> readNew(QTextStream &err);
/// A passphrase to open something with; none when input ended.
std::optional<QByteArray> read(const char *prompt);
} // namespace PassphraseInput
