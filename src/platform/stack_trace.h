#pragma once

#include <QString>

/// The calling thread's stack, one frame a line, as far as the platform can tell (empty if not).
class StackTrace {
public:
    static QString current();
};
