/*
 * Names this process's temporary folders after its pid and removes folders left by processes that
 * no longer run. folderTemplate builds a QTemporaryDir-style name ending in six X's. sweep reads
 * the pid back from the text between the prefix and the next dash.
 */
#include "services/vault/stale_temp_folders.h"

#include "base/debug_log.h"
#include "platform/process_liveness.h"

#include <QCoreApplication>
#include <QDir>

QString StaleTempFolders::folderTemplate()
{
    return QDir::tempPath() + QLatin1Char('/') + kPrefix + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral("-XXXXXX");
}

int StaleTempFolders::sweep(const QString &tempRoot)
{
    const QDir root(tempRoot.isEmpty() ? QDir::tempPath() : tempRoot);
    int removed = 0;
    const QStringList names
        = root.entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        // tallywick-ocr-<pid>-<random>; folders of other shapes are left alone.
        const QString rest = name.mid(kPrefix.size());
        const qsizetype dash = rest.indexOf(QLatin1Char('-'));
        bool ok = false;
        // A name with nothing or no number before the dash leaves ok false and is skipped. For
        // example, tallywick-ocr--abc gives dash 0, and tallywick-ocr-xyz-1 fails to parse.
        const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
        if (!ok || pid == QCoreApplication::applicationPid() || ProcessLiveness::isRunning(pid))
            continue;
        QDir folder(root.filePath(name));
        if (folder.removeRecursively())
            ++removed;
    }
    // Logs only when something was removed.
    if (removed > 0)
        DebugLog::write(QStringLiteral("🔍 Removed ") + QString::number(removed)
            + QStringLiteral(" temporary folder(s) left by an earlier run"));
    return removed;
}
