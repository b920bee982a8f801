/*
 * Turns SIGINT into a Qt signal through a self-pipe. The handler only writes a byte, and a
 * notifier on the pipe's read end emits interrupted() from the event loop. The constructor
 * installs the handler and keeps the previous action; the destructor restores that action and
 * closes the pipe. The pipe ends live in one global array that every instance shares.
 */
#include "platform/console_interrupt.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler only writes a byte; the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

extern "C" void onInterrupt(int)
{
    const char byte = 1;
    // write is async-signal-safe; on a full non-blocking pipe the byte is dropped, but a byte
    // already waiting still wakes the notifier.
    const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    (void)written;
    // A second Ctrl-C ends the program at once.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGINT, &dfl, nullptr);
}

} // namespace

struct ConsoleInterrupt::Impl {
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous = {};
    bool installed = false;
};

ConsoleInterrupt::ConsoleInterrupt(QObject *parent) : QObject(parent), m_impl(std::make_unique<Impl>())
{
    // When the pipe cannot be made, no handler is installed and isActive() reports false.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_impl->notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_impl->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Drains every pending byte, so several presses give one wake-up and the notifier does not
        // fire again for old bytes.
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) { }
        Q_EMIT interrupted();
    });
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &m_impl->previous);
    m_impl->installed = true;
}

ConsoleInterrupt::~ConsoleInterrupt()
{
    if (m_impl->installed)
        ::sigaction(SIGINT, &m_impl->previous, nullptr);
    m_impl->notifier.reset();
    for (int &fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool ConsoleInterrupt::isActive() const
{
    return m_impl->installed;
}
