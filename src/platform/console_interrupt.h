#pragma once

#include <QObject>

#include <memory>

/// While it exists, the first Ctrl-C at the console is delivered as `interrupted` on the thread
/// that made it (through the event loop, never inside a signal handler) instead of ending the
/// program; a second one ends the program at once. One at a time per process.
class ConsoleInterrupt : public QObject {
    Q_OBJECT
public:
    explicit ConsoleInterrupt(QObject *parent = nullptr);
    ~ConsoleInterrupt() override;

    /// False when the platform refused to hand over Ctrl-C; it then ends the program as usual.
    bool isActive() const;

Q_SIGNALS:
    void interrupted();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
