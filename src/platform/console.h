#pragma once

/// The standard streams of a command-line program.
class Console {
public:
    /// A person can answer on standard input (it is a terminal, not a file or pipe).
    static bool inputIsInteractive();
    /// Standard error is shown on a terminal, so status lines can be redrawn in place.
    static bool errorIsTerminal();
};
