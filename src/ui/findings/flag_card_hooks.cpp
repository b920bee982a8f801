#include "ui/findings/flag_card_hooks.h"

#include "ui/documents/delete_confirm_dialog.h"

void FlagCardHooks::confirmWithDialog(
    QWidget *parent, const QString &title, const QString &text, std::function<void(bool)> done)
{
    // The program's one delete confirmation: Cancel first and the default, a red Delete, Esc cancels.
    auto *dialog = new DeleteConfirmDialog(title, text, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}
