/*
 * Opens the platform file dialog as a coroutine and returns the paths the user picked. The
 * caller's flow is suspended until DialogWaiter reports that the dialog has finished.
 */
#include "ui/shell/system_file_picker.h"

#include "ui/controls/dialog_waiter.h"

#include <QFileDialog>
#include <QPointer>

// For {"pdf", "jpg"} this gives "Documents (*.pdf *.PDF *.jpg *.JPG)".
QString SystemFilePicker::nameFilter(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &ext : extensions) {
        patterns << QStringLiteral("*.") + ext;
        // Case-sensitive file systems: offer "SCAN.PDF" as well.
        patterns << QStringLiteral("*.") + ext.toUpper();
    }
    return QStringLiteral("Documents (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<QStringList> SystemFilePicker::pickFiles(QWidget *parent, QStringList extensions)
{
    // The QPointer turns null if the dialog is destroyed during the await, for example together
    // with its parent. That case returns an empty list.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Upload File"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(nameFilter(extensions));
    dialog->open();
    auto wait = DialogWaiter::finished(dialog);
    const int result = co_await wait;
    if (!dialog)
        co_return QStringList();
    // A rejected or cancelled dialog gives an empty list.
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    co_return files;
}
