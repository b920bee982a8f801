/*
 * Turns the first Ctrl-C into a queued interrupted() signal on the ConsoleInterrupt held in
 * g_receiver; the handler claims the receiver atomically, so later presses fall through to the
 * default handling.
 */
#include "platform/console_interrupt.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>

#include <windows.h>

namespace {

std::atomic<ConsoleInterrupt *> g_receiver {nullptr};

BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT)
        return FALSE;
    // A second Ctrl-C finds no receiver and ends the program as usual.
    ConsoleInterrupt *receiver = g_receiver.exchange(nullptr);
    if (!receiver)
        return FALSE;
    // Windows calls the handler on a thread of its own; the queued call delivers the signal in the
    // receiver's thread instead.
    QMetaObject::invokeMethod(receiver, &ConsoleInterrupt::interrupted, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

struct ConsoleInterrupt::Impl {
    bool installed = false;
};

ConsoleInterrupt::ConsoleInterrupt(QObject *parent) : QObject(parent), m_impl(std::make_unique<Impl>())
{
    g_receiver = this;
    m_impl->installed = SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
}

ConsoleInterrupt::~ConsoleInterrupt()
{
    g_receiver = nullptr;
    if (m_impl->installed)
        SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

bool ConsoleInterrupt::isActive() const
{
    return m_impl->installed;
}
