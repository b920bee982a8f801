#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

/// Progress of long work on standard error: on a terminal one line redrawn in place (how much is
/// done, the item at hand, the time left); into a file or pipe plain lines, the first at once and
/// then at most one a second, so that fast work stays quiet (each new step of a stepped work once);
/// nothing at all when quiet.
class ProgressLine {
public:
    enum class Mode { terminal, lines, quiet };
    /// The mode for this run's standard error.
    static Mode modeFor(bool quiet);

    ProgressLine(QTextStream &err, Mode mode);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    /// `done` of `total` items are finished and `current` is being worked on (may be empty).
    void update(int done, int total, const QString &current);
    /// A step of work without a count: `fraction` of the whole is done, `label` is under way.
    void step(double fraction, const QString &label);
    /// Ends the redrawn line, so that what follows starts on a line of its own.
    void finish();

    Mode mode() const { return m_mode; }
    /// "about 40 s left", "about 3 min left"; empty before anything is done.
    static QString timeLeft(qint64 elapsedMs, double fraction);

private:
    /// `changed`: a new item or step, drawn on a terminal at once; a new step is also a line of
    /// its own in a pipe.
    void show(const QString &text, bool changed, bool newStep);

    QTextStream &m_err;
    Mode m_mode;
    QElapsedTimer m_started;
    QElapsedTimer m_lastDrawn;
    bool m_drawn = false;
    bool m_lineOpen = false;
    int m_lastDone = -1;
    QString m_lastLabel;
};
