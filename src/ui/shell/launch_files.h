#pragma once

#include <QStringList>

class MainApp;

/// Files named on the command line (the desktop entry's "%F": "Open With" in a file manager),
/// taken into the upload flow as a drop onto the window would be, once the dashboard is on screen.
class LaunchFiles {
public:
    /// The existing regular files among the arguments (paths or file: URLs), as absolute paths in
    /// the order given; anything else is skipped with a log line.
    static QStringList fromArguments(const QStringList &arguments);
    /// Hands `files` to the window's dashboard as a drop, in My items, as soon as the dashboard is
    /// shown (after the introduction slides on a first run). Nothing happens for no files.
    static void openWhenReady(MainApp &window, const QStringList &files);
};
