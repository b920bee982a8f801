/*
 * Draws backup and restore progress on one line of standard error, and only when standard error is
 * a terminal. reporter starts the throttle clock and returns the function that redraws the line;
 * finish ends the line only when something was drawn.
 */
#include "cli/backup_progress_line.h"

#include "platform/console.h"

#include <QLocale>

#include <cstdio>

BackupProgressLine::BackupProgressLine(QString verb) : m_verb(std::move(verb)), m_terminal(Console::errorIsTerminal())
{
}

QString BackupProgressLine::describe(const QString &verb, const BackupProgress &progress)
{
    const QLocale c = QLocale::c();
    // The verb and the two sizes fill %1 to %3 in one arg call; the file counts then fill %4 and
    // %5.
    return QStringLiteral("%1: %2 of %3, %4 of %5 files")
        .arg(verb, c.formattedDataSize(progress.bytesDone), c.formattedDataSize(progress.bytesTotal))
        .arg(progress.filesDone)
        .arg(progress.filesTotal);
}

BackupProgressFn BackupProgressLine::reporter()
{
    // Without a terminal the empty function means no progress is drawn.
    if (!m_terminal)
        return {};
    m_since.start();
    return [this](const BackupProgress &progress) {
        // Skips updates within 100 ms of the last draw, but always draws the first one and any
        // where every file is done, so the final count shows.
        if (m_drawn && m_since.elapsed() < 100 && progress.filesDone < progress.filesTotal)
            return;
        m_since.restart();
        m_drawn = true;
        // A carriage return and the erase-to-end-of-line escape redraw the line in place.
        const QByteArray line = QByteArray("\r\033[K") + describe(m_verb, progress).toLocal8Bit();
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
    };
}

void BackupProgressLine::finish()
{
    if (m_drawn) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}
