/*
 * Runs the registered callbacks once when the signal stops, and runs any callback registered after
 * that at once.
 */
#include "base/stop_signal.h"

void StopSignal::stop()
{
    // A second stop returns here, so no callback runs twice.
    if (m_stopped)
        return;
    m_stopped = true;
    // A callback may register or remove others: run from a copy.
    const auto callbacks = std::exchange(m_callbacks, {});
    for (const auto &entry : callbacks)
        entry.second();
}

int StopSignal::onStop(Callback callback)
{
    // An id is drawn even for a callback that runs at once, so every call returns a distinct id;
    // removing such an id finds nothing.
    const int id = ++m_nextId;
    if (m_stopped) {
        callback();
        return id;
    }
    m_callbacks.append({id, std::move(callback)});
    return id;
}

void StopSignal::remove(int id)
{
    // After stop the list is empty, so remove then does nothing.
    m_callbacks.removeIf([id](const std::pair<int, Callback> &entry) { return entry.first == id; });
}
