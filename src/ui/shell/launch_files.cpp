/*
 * Turns command-line arguments into absolute paths of existing regular files and hands them to the
 * dashboard as if they had been dropped on the window. fromArguments does the filtering.
 * openWhenReady either passes the files on at once or waits for the window's dashboardShown
 * signal. The dashboard is then moved to My items before the drop handler runs.
 */
#include "ui/shell/launch_files.h"

#include "base/debug_log.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/main_app.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

QStringList LaunchFiles::fromArguments(const QStringList &arguments)
{
    QStringList files;
    for (const QString &argument : arguments) {
        // A desktop that passes URLs (%U) or a user who pastes one: only local files count.
        const QString path = argument.startsWith(QLatin1String("file:")) ? QUrl(argument).toLocalFile() : argument;
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile()) {
            DebugLog::write(QStringLiteral("⚠️ Not a file, not opened: ") + argument);
            continue;
        }
        const QString absolute = info.absoluteFilePath();
        // Two spellings of one file, such as "a.pdf" and "./a.pdf", resolve to the same absolute
        // path and are kept once, at the first one's position.
        if (!files.contains(absolute))
            files.append(absolute);
    }
    return files;
}

void LaunchFiles::openWhenReady(MainApp &window, const QStringList &files)
{
    if (files.isEmpty())
        return;
    // The window is held through a QPointer, so a window destroyed before the deferred call leaves
    // no dashboard and nothing happens.
    const auto hand = [window = QPointer<MainApp>(&window), files] {
        // After the dashboard's own start-up has run to its first wait.
        QTimer::singleShot(0, window.data(), [window, files] {
            DashboardScreen *dashboard = window ? window->dashboard() : nullptr;
            if (!dashboard)
                return;
            DebugLog::write(QStringLiteral("📄 Opening ") + QString::number(files.size())
                + QStringLiteral(" file(s) from the command line"));
            // The route is switched first so that the drop lands in the My items section.
            dashboard->_handleRouteSelected(QStringLiteral("my_items"));
            dashboard->_handleFileDrop(files);
        });
    };
    // The connection is single-shot because dashboardShown is emitted every time showDashboard
    // runs; without it, a later emission would open the same files again.
    if (window.state() == MainApp::State::dashboard && window.dashboard())
        hand();
    else
        QObject::connect(&window, &MainApp::dashboardShown, &window, hand, Qt::SingleShotConnection);
}
