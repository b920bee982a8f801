/*
 * Draws progress on standard error in a mode from modeFor: nothing when quiet, a line redrawn in
 * place with a bar when standard error is a terminal, otherwise plain lines. update shows a
 * done/total count and step shows a percentage with a label. Both add a timeLeft estimate and go
 * through show, which throttles output and notes when a redrawn line is left open. finish, also
 * run by the destructor, ends such a line with a newline.
 */
#include "cli/progress_line.h"

#include "platform/console.h"

#include <cmath>

namespace {
// A terminal line is redrawn at most this often, plain lines at most once a second.
constexpr qint64 kRedrawMs = 100;
constexpr qint64 kLineMs = 1000;
// Wider lines would wrap on a narrow terminal and stop being redrawn in place.
constexpr int kMaxWidth = 79;
} // namespace

ProgressLine::Mode ProgressLine::modeFor(bool quiet)
{
    if (quiet)
        return Mode::quiet;
    return Console::errorIsTerminal() ? Mode::terminal : Mode::lines;
}

ProgressLine::ProgressLine(QTextStream &err, Mode mode) : m_err(err), m_mode(mode)
{
    m_started.start();
}

ProgressLine::~ProgressLine()
{
    finish();
}

QString ProgressLine::timeLeft(qint64 elapsedMs, double fraction)
{
    // Too early to tell: the first item's time says little about the rest.
    if (fraction <= 0.0 || fraction >= 1.0 || elapsedMs < 1000)
        return QString();
    // Remaining time is scaled from the elapsed time. For example, 30000 ms at 0.25 gives 30000 ×
    // 0.75 / 0.25 / 1000 = 90 s, shown as "about 2 min left". Times under a minute show at least 1
    // s.
    const double left = double(elapsedMs) * (1.0 - fraction) / fraction / 1000.0;
    if (left < 60.0)
        return QStringLiteral("about %1 s left").arg(std::max(1, int(std::lround(left))));
    return QStringLiteral("about %1 min left").arg(int(std::lround(left / 60.0)));
}

void ProgressLine::update(int done, int total, const QString &current)
{
    QString text = QString::number(done) + QLatin1Char('/') + QString::number(total);
    if (m_mode == Mode::terminal) {
        constexpr int barWidth = 20;
        // Rounds to the nearest cell. For example, 3 of 8 gives 3/8 × 20 + 0.5 = 8, so 8 '#' and
        // 12 '-'.
        const int filled = total > 0 ? int(double(done) / total * barWidth + 0.5) : 0;
        text = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('-'))
            + QStringLiteral("] ") + text;
    }
    const QString left = total > 0 ? timeLeft(m_started.elapsed(), double(done) / total) : QString();
    if (!left.isEmpty())
        text += QStringLiteral("  ") + left;
    if (!current.isEmpty())
        text += QStringLiteral("  ") + current;
    // A new count bypasses the 100 ms limit in terminal mode. Plain lines still appear at most
    // once a second, because only a new step bypasses that limit.
    const bool changed = done != m_lastDone;
    m_lastDone = done;
    show(text, changed, false);
}

void ProgressLine::step(double fraction, const QString &label)
{
    QString text = QString::number(int(std::lround(fraction * 100))) + QStringLiteral("%  ") + label;
    const QString left = timeLeft(m_started.elapsed(), fraction);
    if (!left.isEmpty())
        text += QStringLiteral("  (") + left + QLatin1Char(')');
    // A new label counts as both changed and a new step, so it is printed at once in either mode.
    const bool changed = label != m_lastLabel;
    m_lastLabel = label;
    show(text, changed, changed);
}

void ProgressLine::show(const QString &text, bool changed, bool newStep)
{
    if (m_mode == Mode::quiet)
        return;
    if (m_mode == Mode::terminal) {
        if (m_drawn && m_lastDrawn.elapsed() < kRedrawMs && !changed)
            return;
        // Carriage return plus the ANSI erase-line sequence redraws the same line. Longer text is
        // cut to 78 characters plus an ellipsis, 79 in all.
        m_err << "\r\033[K" << (text.size() > kMaxWidth ? QString(text.left(kMaxWidth - 1) + QChar(0x2026)) : text);
        m_lineOpen = true;
    } else {
        // The first line at once, then one a second at most.
        if (m_drawn && m_lastDrawn.elapsed() < kLineMs && !newStep)
            return;
        m_err << text << "\n";
    }
    m_err.flush();
    m_drawn = true;
    m_lastDrawn.restart();
}

void ProgressLine::finish()
{
    if (!m_lineOpen)
        return;
    m_err << "\n";
    m_err.flush();
    m_lineOpen = false;
}
