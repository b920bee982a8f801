#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

class QWidget;

/// The system's file picker for several files of the given extensions, opened without a nested
/// event loop.
class SystemFilePicker {
public:
    /// The chosen files in the order the picker lists them; empty when cancelled.
    static QCoro::Task<QStringList> pickFiles(QWidget *parent, QStringList extensions);
    /// "Documents (*.pdf *.jpg ...)" for lower-case extensions without a dot.
    static QString nameFilter(const QStringList &extensions);
};
