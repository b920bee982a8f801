/*
 * Edits one stored document as a chain of coroutines. run() reads the item again and refuses
 * missing or batch items with a sentence in Outcome::error. It then awaits the details dialog and
 * hands any non-empty edit to DocumentEditService. edit() wraps run() and shows any error in a
 * non-blocking message box.
 */
#include "ui/editing/document_edit_flow.h"

#include "base/app_exception.h"
#include "services/documents/file_item_service.h"
#include "services/editing/document_edit_service.h"
#include "ui/editing/edit_details_dialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

QCoro::Task<DocumentEditFlow::Outcome> DocumentEditFlow::run(QWidget *parent, FileItemService &files, QString id)
{
    QPointer<QWidget> guard(parent);
    Outcome outcome;
    try {
        auto finding = files.getItemById(id);
        const std::optional<FileItem> stored = co_await finding;
        // If the parent was destroyed during the lookup, the outcome is empty, the same as a
        // cancel.
        if (!guard)
            co_return outcome;
        if (!stored) {
            outcome.error = QStringLiteral("The document is no longer stored.");
            co_return outcome;
        }
        if (stored->isBatch() || FileItem::isBatchPath(stored->path())) {
            outcome.error = QStringLiteral("An upload of several files has no details of its own; open it and "
                                           "correct its documents instead.");
            co_return outcome;
        }
        auto asking = EditDetailsDialog::ask(parent, *stored);
        const std::optional<DocumentEdit> edit = co_await asking;
        // Cancel, Esc or a Save with no change gives no edit and an empty outcome.
        if (!edit)
            co_return outcome;
        DocumentEditService edits(files);
        auto editing = edits.edit(id, *edit);
        outcome.item = co_await editing;
        // The service found no document to correct, so this gives the same sentence as a failed
        // lookup.
        if (!outcome.item)
            outcome.error = QStringLiteral("The document is no longer stored.");
    } catch (...) {
        // After an exception the outcome holds no item, only the message.
        outcome.item.reset();
        outcome.error = exceptionMessage(std::current_exception());
    }
    co_return outcome;
}

QCoro::Task<std::optional<FileItem>> DocumentEditFlow::edit(QWidget *parent, FileItemService &files, QString id)
{
    QPointer<QWidget> guard(parent);
    auto editing = run(parent, files, id);
    const Outcome outcome = co_await editing;
    // No box is shown when the parent is gone or nothing failed; a cancel leaves the error empty.
    if (guard && !outcome.error.isEmpty()) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Edit details"),
            QStringLiteral("Could not save the details: ") + outcome.error, QMessageBox::Ok, guard);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    co_return outcome.item;
}
