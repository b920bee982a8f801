#pragma once

#include "services/backup/backup_service.h"

#include <QElapsedTimer>
#include <QString>

/// Redraws one status line on standard error while a backup or restore runs ("Backing up: 1.2 GB
/// of 3.4 GB, 120 of 800 files"), at most ten times a second, when standard error is a terminal.
class BackupProgressLine {
public:
    explicit BackupProgressLine(QString verb);
    /// A progress function for BackupService (called on its worker thread only).
    BackupProgressFn reporter();
    /// Ends the line when one was drawn.
    void finish();

    static QString describe(const QString &verb, const BackupProgress &progress);

private:
    QString m_verb;
    bool m_terminal;
    bool m_drawn = false;
    QElapsedTimer m_since;
};
