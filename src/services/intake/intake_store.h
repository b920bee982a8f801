#pragma once

#include "models/file_item.h"
#include "models/recognized_document.h"
#include "services/parsing/document_reader.h"
#include "services/parsing/parsing_service.h"
#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class FileItemService;

/// What the single-file and the batch flows of UploadPipeline do alike with a picked file: read
/// it a first time, copy it into the vault with what was read, store its later reading (as
/// another kind when that is what it turned out to be), and file a batch's document.
class IntakeStore {
public:
    IntakeStore(FileItemService &fileItems, LocalVaultService vault, ParsingService parsing);

    /// Every file is stored as this kind instead of the recognised one (none: recognise each).
    void setDocumentKind(std::optional<DocumentKind> kind) { m_documentKind = kind; }

    /// What the first reading of a picked file gave: its service date (the detected date, else
    /// today), its fields (none when it was not read) and its kind.
    struct FirstPass {
        QDate serviceDate;
        std::optional<ParsedFields> parsed;
        DocumentKind kind = DocumentKind::Bill;
    };
    /// The texts one flow writes for a first copy.
    struct Texts {
        /// Logged before the error when the first reading fails.
        QString readFailed;
        /// The failure, before the copy's path, when the vault copy is missing after copying.
        QString copyMissing;
        /// Whether a successful copy is logged.
        bool logCopy = false;
    };

    /// The first reading of `file` of kind `kind` (FileItem::kindForFileName): `read` for a
    /// picture or PDF, nothing for other kinds. A failed reading is logged and gives today and no
    /// fields; a cancellation (OcrCancelled) passes through.
    QCoro::Task<FirstPass> firstReading(
        QString kind, std::function<QCoro::Task<RecognizedDocument>()> read, Texts texts) const;
    /// Copies `file` into the vault under the pass's date and stores its item (of `batchId`'s
    /// batch, if any). Throws when the copy or the item fails; a copy whose item could not be
    /// stored is removed.
    QCoro::Task<FileItem> storeFirstCopy(
        QString file, QString kind, FirstPass pass, std::optional<QString> batchId, Texts texts);
    /// Recognises the kind of a text (unless it was fixed) and picks out its fields.
    DocumentReader::Reading readDocument(const RecognizedDocument &document) const;
    /// Stores the confirmed or re-read item, as another kind when the kind changed.
    QCoro::Task<FileItem> storeItem(FileItem item, DocumentKind kind);
    /// Stores the document that stands for the batch `batchId` of the `members` stored.
    QCoro::Task<void> addBatchItem(QString batchId, QList<FileItem> members);

    /// Whether files of this kind are read (pictures and PDFs).
    static bool isRecognised(const QString &kind);

private:
    /// The first pass over a document already read.
    FirstPass firstPassOf(const RecognizedDocument &document) const;
    /// copyIntoBillingDocs on a worker thread, so that a large copy does not hold up the screen.
    QCoro::Task<QString> copyIntoVault(QDate date, QString file);

    FileItemService &m_fileItems;
    LocalVaultService m_vault;
    ParsingService m_parsing;
    std::optional<DocumentKind> m_documentKind;
};
