#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

/// What the findings view lends its flag cards: the EOB comparison (the findings controller's)
/// and the dialogs, which tests answer in place of a person.
struct FlagCardHooks {
    /// Opens the preview of the related files (paths in order, dialog title).
    using PreviewFn = std::function<void(const QStringList &paths, const QString &title, QWidget *parent)>;
    /// Asks a yes/no question without blocking; `done` receives the answer (false when dismissed).
    using ConfirmFn = std::function<void(
        QWidget *parent, const QString &title, const QString &text, std::function<void(bool)> done)>;

    /// The bill-to-EOB status of a bill ("Match", "No EOB Found", ...).
    using CompareFn = std::function<QCoro::Task<QString>(qint64 billId)>;

    /// Opens "Edit details…" of the bill a finding is about, without blocking; `done` is told
    /// whether a correction was stored.
    using EditFn = std::function<void(qint64 billId, QWidget *parent, std::function<void(bool)> done)>;

    CompareFn compareEob;
    PreviewFn openPreview;
    ConfirmFn confirm;
    /// None: the card offers no correction.
    EditFn editDocument;

    /// The delete confirmation as a dialog with "Cancel" and a red "Delete"; Esc cancels.
    static void confirmWithDialog(
        QWidget *parent, const QString &title, const QString &text, std::function<void(bool)> done);
};
