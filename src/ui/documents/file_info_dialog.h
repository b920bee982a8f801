#pragma once

#include "models/file_item.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QStringList>

/// The information dialog of a document: where it lives, its type, when it was imported, how
/// often it was viewed and the parsed fields. One "Close" button.
class FileInfoDialog : public QDialog {
    Q_OBJECT
public:
    FileInfoDialog(const FileItem &item, QWidget *parent);
    /// A plain list of files under a title (the stand-in preview of a batch).
    FileInfoDialog(const QStringList &files, const QString &title, QWidget *parent);

    /// The lines shown for an item, in order ("Path: ...", ..., "Amount: $12.50").
    static QStringList detailLines(const FileItem &item);

    /// Opens the dialog (not blocking) and finishes when it closes.
    static QCoro::Task<void> showFor(QWidget *parent, FileItem item);
    static QCoro::Task<void> showFiles(QWidget *parent, QStringList files, QString title);

private:
    void addCloseButton();
};
