#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

/// Asks before a destructive action: a title, a text, "Cancel" and a red "Delete".
class DeleteConfirmDialog : public QDialog {
    Q_OBJECT
public:
    DeleteConfirmDialog(const QString &title, const QString &text, QWidget *parent);

    /// Opens the dialog (not blocking); true only when the user chose "Delete".
    static QCoro::Task<bool> ask(QWidget *parent, QString title, QString text);
};
