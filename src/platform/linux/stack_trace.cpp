/*
 * Captures up to 64 frames of the calling thread as symbolised lines joined by newlines. It gives
 * an empty string when symbols cannot be produced.
 */
#include "platform/stack_trace.h"

#include <QStringList>

#include <cstdlib>

#if __has_include(<execinfo.h>)
#include <execinfo.h>

QString StackTrace::current()
{
    void *frames[64];
    const int n = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, n);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    // backtrace_symbols returns one malloc'd block that holds all the strings, so a single free
    // releases them.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}
#else
// C libraries without execinfo (musl) give no trace.
QString StackTrace::current()
{
    return {};
}
#endif
