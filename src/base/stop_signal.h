#pragma once

#include <QList>

#include <functional>
#include <utility>

/// A one-way switch that work in progress listens to: stopping it runs every registered
/// callback once, at once, and work started later sees it stopped. Used on one thread.
class StopSignal {
public:
    using Callback = std::function<void()>;

    bool isStopped() const { return m_stopped; }
    /// Stops; the callbacks run now, in the order registered. Later calls do nothing.
    void stop();
    /// Registers a callback; it runs at once when already stopped. The id removes it.
    int onStop(Callback callback);
    void remove(int id);

private:
    bool m_stopped = false;
    int m_nextId = 0;
    QList<std::pair<int, Callback>> m_callbacks;
};
