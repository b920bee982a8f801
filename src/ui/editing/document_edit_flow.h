#pragma once

#include "models/file_item.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class FileItemService;
class QWidget;

/// "Edit details…" wherever a document is shown (My items, the viewer, a finding): the edit
/// dialog over the stored document, then the correction stored.
class DocumentEditFlow {
public:
    struct Outcome {
        /// The document as stored after the correction; none when nothing was stored.
        std::optional<FileItem> item;
        /// Why the correction could not be stored, in a sentence; empty otherwise.
        QString error;
    };

    /// The notice after a stored correction.
    static QString savedText() { return QStringLiteral("Details saved. The next audit uses them."); }

    /// Reads the document `id` again (the caller's copy may be old), asks for the corrections and
    /// stores them. Cancel gives an empty outcome.
    static QCoro::Task<Outcome> run(QWidget *parent, FileItemService &files, QString id);
    /// run() for views without notices of their own (the viewer, a finding): a failure is
    /// explained in a message box over `parent`. Finishes with the document as stored, or none.
    static QCoro::Task<std::optional<FileItem>> edit(QWidget *parent, FileItemService &files, QString id);
};
