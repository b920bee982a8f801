#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// The standard streams of a command-line program.
class Console {
public:
    /// A person can answer on standard input (it is a terminal, not a file or pipe).
    static bool inputIsInteractive();
    /// Standard error is shown on a terminal, so status lines can be redrawn in place.
    static bool errorIsTerminal();
    /// One line of standard input without its line break, or none at its end. On a terminal the
    /// prompt goes to standard error and what is typed is not echoed (passphrases, codes).
    static std::optional<QByteArray> readSecretLine(const QString &prompt);
};
