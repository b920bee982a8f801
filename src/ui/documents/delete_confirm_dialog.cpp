/*
 * A modal confirmation dialog with a title, a plain-text body and Cancel and Delete buttons, where
 * Cancel is the default button and holds focus. ask is a coroutine: it opens the dialog without
 * blocking and awaits its finish through DialogWaiter. It then schedules the dialog's deletion and
 * returns true only for Accepted.
 */
#include "ui/documents/delete_confirm_dialog.h"

#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "ui/controls/dialog_backdrop.h"
#include "ui/controls/dialog_waiter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DeleteConfirmDialog::DeleteConfirmDialog(const QString &title, const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("deleteConfirmDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(text);
    setModal(true);
    DialogBackdrop::attach(this);
    setMinimumWidth(440);
    setMaximumWidth(560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    auto *heading = new QLabel(title, this);
    AppFonts::apply(heading, AppTypography::title, "title");
    column->addWidget(heading);
    auto *body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("deleteConfirmText"));
    // Plain text, so any markup characters in the message show literally.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    AppFonts::apply(body, AppTypography::body, "body");
    column->addWidget(body);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("deleteCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    auto *remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(QStringLiteral("deleteConfirm"));
    // Delete is filled with the theme's error red and gains a light blue border when focused.
    remove->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:8px 18px;}"
                       "QPushButton:focus{border:2px solid %2;}")
            .arg(AppTheme::colour(AppPalette::errorRed).name(), AppTheme::colour(AppPalette::lightBlue).name()));
    connect(remove, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(remove);
    column->addLayout(row);
    // The safe answer is the default: Enter on an untouched dialog cancels.
    cancel->setDefault(true);
    cancel->setFocus();
}

QCoro::Task<bool> DeleteConfirmDialog::ask(QWidget *parent, QString title, QString text)
{
    // A QPointer, so a dialog destroyed during the wait, for example along with its parent, reads
    // as null rather than dangling.
    QPointer<DeleteConfirmDialog> dialog = new DeleteConfirmDialog(title, text, parent);
    // open shows the dialog as window-modal and returns at once, so the coroutine suspends at the
    // await instead of blocking in a nested loop.
    dialog->open();
    auto wait = DialogWaiter::finished(dialog);
    const int result = co_await wait;
    // Deleted only if it still exists. Any result other than Accepted, rejection included, yields
    // false.
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}
