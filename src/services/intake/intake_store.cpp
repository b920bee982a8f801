/*
 * Holds the steps that the single-file and batch upload flows share. firstReading runs the given
 * reading for PDFs and pictures and condenses it into a FirstPass; every failure except
 * cancellation is logged and replaced by today's date with no fields. storeFirstCopy copies the
 * file into the vault on a worker thread under the pass's date and files its item through
 * StoredCopy, which removes the copy if filing fails. storeItem later saves the re-read item,
 * converting it when its kind changed, and addBatchItem files the item that stands for a batch.
 * m_documentKind, set by setDocumentKind, forces the kind in readDocument and in the first pass of
 * files that are not read.
 */
#include "services/intake/intake_store.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/documents/file_item_service.h"
#include "services/intake/stored_copy.h"
#include "services/ocr/ocr_progress.h"
#include "services/parsing/document_kind_service.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

QString newId()
{
    // The UUID text without braces serves as the item id.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

IntakeStore::IntakeStore(FileItemService &fileItems, LocalVaultService vault, ParsingService parsing)
    : m_fileItems(fileItems), m_vault(std::move(vault)), m_parsing(std::move(parsing))
{
}

bool IntakeStore::isRecognised(const QString &kind)
{
    // Compares against what FileItem::kindForFileName gives.
    return kind == QLatin1String("pdf") || kind == QLatin1String("image");
}

DocumentReader::Reading IntakeStore::readDocument(const RecognizedDocument &document) const
{
    // A fresh DocumentReader over m_parsing each time; a set m_documentKind replaces the
    // recognised kind.
    return DocumentReader(m_parsing).read(document, m_documentKind);
}

IntakeStore::FirstPass IntakeStore::firstPassOf(const RecognizedDocument &document) const
{
    const DocumentReader::Reading reading = readDocument(document);
    const ParsedFields &parsed = reading.fields;
    // Starts from today; a detected date-time replaces it by its date part only.
    FirstPass pass {QDate::currentDate(), parsed, reading.kind};
    if (parsed.detectedDate())
        pass.serviceDate = parsed.detectedDate()->date();
    return pass;
}

QCoro::Task<IntakeStore::FirstPass> IntakeStore::firstReading(
    QString kind, std::function<QCoro::Task<RecognizedDocument>()> read, Texts texts) const
{
    // Returned unchanged for kinds that are not read: today, no fields, and the forced kind or
    // else Bill.
    FirstPass pass {QDate::currentDate(), std::nullopt, m_documentKind.value_or(DocumentKind::Bill)};
    if (!isRecognised(kind))
        co_return pass;
    bool failed = false;
    QString error;
    try {
        // read is called only after the kind check, so other kinds never start a recognition.
        auto reading = read();
        const RecognizedDocument document = co_await reading;
        pass = firstPassOf(document);
    } catch (...) {
        // A cancellation goes on to the caller, which then stores nothing.
        if (OcrCancelled::is(std::current_exception()))
            throw;
        failed = true;
        error = exceptionDisplayText(std::current_exception());
    }
    // On failure the fields are dropped and the date is set back to today; the kind stays the
    // default from the start.
    if (failed) {
        DebugLog::write(texts.readFailed + error);
        pass.parsed.reset();
        pass.serviceDate = QDate::currentDate();
    }
    co_return pass;
}

QCoro::Task<QString> IntakeStore::copyIntoVault(QDate date, QString file)
{
    // Exceptions do not cross QtConcurrent as themselves, so the worker hands back its failure.
    using Result = std::pair<QString, std::exception_ptr>;
    // The vault is copied into the worker's lambda, so the worker thread does not touch this
    // object.
    const LocalVaultService vault = m_vault;
    QFuture<Result> future = QtConcurrent::run([vault, date, file]() -> Result {
        try {
            // A null exception_ptr marks success.
            return {vault.copyIntoBillingDocs(date, file), nullptr};
        } catch (...) {
            return {QString(), std::current_exception()};
        }
    });
    const Result result = co_await future;
    // The worker's exception is rethrown here, on the awaiting side, with its original type.
    if (result.second)
        std::rethrow_exception(result.second);
    co_return result.first;
}

QCoro::Task<FileItem> IntakeStore::storeFirstCopy(
    QString file, QString kind, FirstPass pass, std::optional<QString> batchId, Texts texts)
{
    auto copying = copyIntoVault(pass.serviceDate, file);
    const QString copy = co_await copying;
    // The copy's path is checked after copying; a missing file fails with the flow's own text
    // before any item refers to it.
    if (!QFileInfo::exists(copy))
        throw AppException(texts.copyMissing + copy);
    if (texts.logCopy)
        DebugLog::write(QStringLiteral("✅ File copied successfully: ") + copy);

    // New items start with no views and no raw text, carry the first pass's fields and kind, and
    // have no member list.
    const FileItem item(FileItem::Fields {
        .id = newId(),
        .name = QFileInfo(file).fileName(),
        .type = kind,
        .path = copy,
        .serviceDate = pass.serviceDate,
        .uploadDate = QDateTime::currentDateTime(),
        .views = 0,
        .rawText = std::nullopt,
        .parsed = pass.parsed,
        .batchId = batchId,
        .batchFileIds = std::nullopt,
        .kind = pass.kind,
    });
    // If filing fails, StoredCopy::add removes the vault copy and rethrows the failure.
    auto adding = StoredCopy::add(m_fileItems, item);
    co_return co_await adding;
}

QCoro::Task<FileItem> IntakeStore::storeItem(FileItem item, DocumentKind kind)
{
    // When the kind is unchanged the item is updated in place and returned as given; otherwise
    // DocumentKindService converts it and its result is returned.
    if (item.kind() == kind) {
        auto updating = m_fileItems.updateItem(item);
        co_await updating;
        co_return item;
    }
    DocumentKindService kinds(m_fileItems);
    auto converting = kinds.convertItem(item, kind);
    co_return co_await converting;
}

QCoro::Task<void> IntakeStore::addBatchItem(QString batchId, QList<FileItem> members)
{
    // Expects at least one member; the batch flow calls this only with two or more.
    QDate serviceDate = members.first().serviceDate();
    bool allParsed = true;
    QStringList memberIds;
    for (const FileItem &stored : members) {
        // The earliest member date becomes the batch's date, so members filed on the third and the
        // first of a month give the first.
        serviceDate = std::min(serviceDate, stored.serviceDate());
        // The batch gets empty parsed fields only when every member was parsed, and none
        // otherwise.
        allParsed = allParsed && stored.parsed().has_value();
        memberIds.append(stored.id());
    }
    const FileItem batchItem(FileItem::Fields {
        .id = newId(),
        .name = QStringLiteral("Bulk Upload (") + QString::number(members.size()) + QStringLiteral(" files)"),
        .type = QStringLiteral("batch"),
        .path = FileItem::batchPathFor(batchId),
        .serviceDate = serviceDate,
        .uploadDate = QDateTime::currentDateTime(),
        .views = 0,
        .rawText = std::nullopt,
        .parsed = allParsed ? std::optional<ParsedFields>(ParsedFields()) : std::nullopt,
        .batchId = batchId,
        .batchFileIds = memberIds,
    });
    // Added straight through FileItemService: no vault copy was made for the batch item.
    auto adding = m_fileItems.addItem(batchItem);
    co_await adding;
}
