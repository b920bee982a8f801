/*
 * Writes each message to stderr while echo is on and hands it to every live Capture. A capture
 * adds itself to a global list when built and leaves it when destroyed, both under the global
 * mutex that write also holds, so no capture is appended to once it is gone. Each capture guards
 * its own lines with its own mutex, and readers work on a copy of them.
 */
#include "base/debug_log.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <vector>

namespace DebugLog {
namespace {
std::atomic<bool> g_echo {true};
QMutex g_mutex;
std::vector<Capture *> g_captures;
} // namespace

struct Capture::Private {
    mutable QMutex mutex;
    QStringList lines;
};

void write(const QString &message)
{
    // Echo is read without the mutex; a change made on another thread may only show a message
    // later.
    if (g_echo.load(std::memory_order_relaxed)) {
        const QByteArray utf8 = message.toUtf8() + '\n';
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
        std::fflush(stderr);
    }
    QMutexLocker lock(&g_mutex);
    // Holding g_mutex across the loop keeps a capture from being destroyed in the middle of an
    // append.
    for (Capture *c : g_captures)
        c->append(message);
}

void setEchoToStderr(bool enabled)
{
    g_echo.store(enabled);
}
bool echoToStderr()
{
    return g_echo.load();
}

Capture::Capture() : d(new Private)
{
    QMutexLocker lock(&g_mutex);
    g_captures.push_back(this);
}

Capture::~Capture()
{
    {
        QMutexLocker lock(&g_mutex);
        // Removed before d is freed, so no later write can reach this capture.
        std::erase(g_captures, this);
    }
    delete d;
}

void Capture::append(const QString &line)
{
    QMutexLocker lock(&d->mutex);
    d->lines.append(line);
}

QStringList Capture::lines() const
{
    QMutexLocker lock(&d->mutex);
    return d->lines;
}

bool Capture::contains(const QString &line) const
{
    return lines().contains(line);
}

QStringList Capture::linesStartingWith(const QString &prefix) const
{
    QStringList out;
    // Filters the copy that lines() returns, so the capture's mutex is not held while filtering.
    for (const QString &l : lines())
        if (l.startsWith(prefix))
            out.append(l);
    return out;
}

void Capture::clear()
{
    QMutexLocker lock(&d->mutex);
    d->lines.clear();
}

} // namespace DebugLog
