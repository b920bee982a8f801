#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/// The program's debug log: one plain-text line per message. By default the lines go to stderr;
/// the command-line tool silences them unless asked, and tests capture them.
namespace DebugLog {

/// Writes one message (a message containing line breaks is still one message).
void write(const QString &message);

/// Whether lines are echoed to stderr (on by default).
void setEchoToStderr(bool enabled);
bool echoToStderr();

/// Collects every line written while it lives (nested captures each see all lines). Thread-safe.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    QStringList lines() const;
    bool contains(const QString &line) const;
    /// Lines that start with the given prefix, in order.
    QStringList linesStartingWith(const QString &prefix) const;
    void clear();

private:
    friend void write(const QString &message);
    void append(const QString &line);
    struct Private;
    Private *d;
};

} // namespace DebugLog
