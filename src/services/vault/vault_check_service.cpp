/*
 * Checks a vault's files against its database and repairs what it can. inspect builds a
 * VaultCheckReport from several sources: the key lookup, SQLite's integrity check, the bill and
 * EOB rows turned into FileItems, which stored paths lie outside the vault or are missing, the
 * document counts, and a walk of _BillingDocs for orphans and dead writers' partial copies. repair
 * first inspects, then deletes those partial copies and files each orphan back through fileBack.
 * It then inspects again, so the report it returns describes the vault after the repair, with that
 * run's actions attached.
 */
#include "services/vault/vault_check_service.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "database/app_database.h"
#include "database/daos/bills_dao.h"
#include "database/daos/eobs_dao.h"
#include "database/stored_path.h"
#include "platform/process_liveness.h"
#include "services/documents/batch_membership.h"
#include "services/documents/eob_item_store.h"
#include "services/documents/file_item_service.h"
#include "services/ocr/ocr_service.h"
#include "services/parsing/document_kind_recognizer.h"
#include "services/parsing/document_kind_service.h"
#include "services/security/keychain_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace {
// Paths from rows and from the directory walk are both made absolute and normalised, so the same
// file compares equal as a set member.
QString cleanPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The pid of a partial copy's writer, 0 when the name is not one.
qint64 partialWriter(const QString &fileName)
{
    const QString prefix = LocalVaultService::partialPrefix();
    if (!fileName.startsWith(prefix))
        return 0;
    bool ok = false;
    // For .tallywick-partial-4242-abcdef123456, the part after the prefix is 4242-abcdef123456,
    // and its first dash section gives pid 4242. A non-numeric section gives 0, which callers read
    // as "not a partial copy".
    const qint64 pid = fileName.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok ? pid : 0;
}

// The service date of a file in _BillingDocs/YYYY-MM-DD/, invalid elsewhere.
QDate dateFolderOf(const QString &path, const QString &billingDocs)
{
    const QFileInfo info(path);
    // The file's folder must sit directly in _BillingDocs. A file placed in _BillingDocs itself,
    // or nested deeper, has another grandparent and yields an invalid date, as does a folder name
    // that is not a real yyyy-MM-dd date.
    if (cleanPath(info.dir().path() + QStringLiteral("/..")) != cleanPath(billingDocs))
        return {};
    return QDate::fromString(info.dir().dirName(), QStringLiteral("yyyy-MM-dd"));
}

// A free name for `name` in `dir`, with the vault's "_vN" versions.
QString freeName(const QDir &dir, const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Requiring dot > 0 keeps a name with only a leading dot whole: .hidden versions to
    // .hidden_v2, while scan.pdf versions to scan_v2.pdf.
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString target = dir.filePath(name);
    // Versions start at _v2, so the plain name counts as the first version, as in the vault's
    // copies.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = dir.filePath(base + QStringLiteral("_v") + QString::number(n) + ext);
    return target;
}
} // namespace

bool VaultCheckReport::clean() const
{
    // Clean only when nothing needs attention. failedAuditRuns and ungroupedBatchMembers are
    // reported but do not affect it.
    return integrityOk && keyStatus == QLatin1String("present") && missingFiles.isEmpty() && orphanFiles.isEmpty()
        && outsideVault.isEmpty() && partialCopies.isEmpty() && hiddenRows == 0;
}

VaultCheckService::VaultCheckService(AppDatabase &db, FileItemService &items, KeychainService &keychain,
    LocalVaultService vault, std::shared_ptr<OcrService> ocr, QString databasePath, ParsingService parsing)
    : m_db(db),
      m_items(items),
      m_keychain(keychain),
      m_vault(std::move(vault)),
      m_ocr(std::move(ocr)),
      m_databasePath(std::move(databasePath)),
      m_parsing(std::move(parsing))
{
}

QCoro::Task<VaultCheckReport> VaultCheckService::check()
{
    auto inspecting = inspect();
    co_return co_await inspecting;
}

QCoro::Task<VaultCheckReport> VaultCheckService::inspect()
{
    VaultCheckReport report;
    report.vaultRoot = m_vault.getRootDir();
    // With no explicit path, the database is tallywick.db in the vault root.
    report.database
        = m_databasePath.isEmpty() ? QDir(report.vaultRoot).filePath(QStringLiteral("tallywick.db")) : m_databasePath;
    const QFileInfo dbInfo(report.database);
    // An empty file counts as no database.
    report.databaseExists = dbInfo.exists() && dbInfo.size() > 0;

    auto lookingUp = m_keychain.lookUpDbKey();
    const KeychainService::Lookup key = co_await lookingUp;
    switch (key.result) {
    case DbKeyLookup::Found:
        report.keyStatus = QStringLiteral("present");
        break;
    case DbKeyLookup::NotFound:
        report.keyStatus = QStringLiteral("missing");
        break;
    case DbKeyLookup::StoreError:
        report.keyStatus = QStringLiteral("unreadable: ") + key.error;
        break;
    }

    // Without its key the database is left alone: opening it could only fail.
    QSet<QString> filed;
    std::vector<BillsLocalData> bills;
    std::vector<EobsLocalData> eobs;
    // With no database there are no rows, so integrity counts as fine and every file under
    // _BillingDocs can be judged.
    if (!report.databaseExists) {
        report.integrity = QStringLiteral("no database yet");
        report.integrityOk = true;
    } else if (key.result != DbKeyLookup::Found) {
        report.integrity = QStringLiteral("not checked: the database key is not available");
    } else {
        try {
            // The integrity check returns a single row "ok" or one row per problem. Joined with
            // newlines, only the single "ok" row makes integrityOk true.
            auto checking = m_db.run([](SqlConnection &c) {
                QStringList lines;
                auto q = c.query(QStringLiteral("PRAGMA integrity_check"));
                while (q.next())
                    lines << q.text(0);
                return lines.join(QLatin1Char('\n'));
            });
            report.integrity = co_await checking;
            report.integrityOk = report.integrity == QLatin1String("ok");
            auto reading = BillsDao(m_db).getAllBills();
            bills = co_await reading;
            auto readingEobs = EobsDao(m_db).getAllEobs();
            eobs = co_await readingEobs;
            auto counting = m_db.run([](SqlConnection &c) {
                // Counts audit runs that never completed, or whose stage summary text contains a
                // failed status, matched as a substring.
                return std::get<qint64>(
                    c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"audit_runs_local\" WHERE \"completed_at\" IS NULL "
                                            "OR \"stage_summary\" LIKE '%\"status\":\"failed\"%'")));
            });
            report.failedAuditRuns = int(co_await counting);
        } catch (...) {
            report.integrity = QStringLiteral("not checked: ") + exceptionDisplayText(std::current_exception());
            report.integrityOk = false;
        }
    }

    QList<FileItem> items;
    for (const BillsLocalData &bill : bills)
        items.append(FileItemService::itemFromBill(bill));
    for (const EobsLocalData &eob : eobs)
        items.append(EobItemStore::itemFromEob(eob));
    const QString root = cleanPath(report.vaultRoot);
    for (const FileItem &item : std::as_const(items)) {
        // Batch rows are neither checked as files nor added to the filed set.
        if (item.isBatch())
            continue;
        const QString path = cleanPath(item.path());
        filed.insert(path);
        // A path that cannot be stored relative to the root is outside the vault; such a path is
        // not checked for existence.
        if (!StoredPath::isRelative(StoredPath::toStored(root, path)))
            report.outsideVault << item.path();
        else if (!QFileInfo::exists(path))
            report.missingFiles << item.path();
    }
    const BatchMembership membership(items);
    for (const FileItem &item : std::as_const(items)) {
        // Each item lands in exactly one count, tested in order: batch, batch member, EOB, then
        // bill.
        if (item.isBatch())
            ++report.documents.batches;
        else if (item.batchId())
            ++report.documents.batchMembers;
        else if (item.isEob())
            ++report.documents.eobs;
        else
            ++report.documents.bills;
        if (membership.isUngrouped(item))
            ++report.ungroupedBatchMembers;
        // A member is reached through a listed batch document; anything else must be listed.
        if (!membership.isListed(item) && !item.batchId())
            ++report.hiddenRows;
    }

    // Only a vault whose database could be read says which files are orphans.
    const bool rowsKnown = !report.databaseExists || (key.result == DbKeyLookup::Found && report.integrityOk);
    const QString billingDocs = QDir(report.vaultRoot).filePath(QStringLiteral("_BillingDocs"));
    // Hidden is needed because partial copies start with a dot. Subdirectories cover the date
    // folders.
    QDirIterator it(billingDocs, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = cleanPath(it.next());
        // Partial copies are never orphans. One written by this process or a running one is
        // skipped, and only a dead writer's copy is listed.
        if (const qint64 pid = partialWriter(QFileInfo(path).fileName())) {
            if (pid != QCoreApplication::applicationPid() && !ProcessLiveness::isRunning(pid))
                report.partialCopies << path;
            continue;
        }
        if (rowsKnown && !filed.contains(path))
            report.orphanFiles << path;
    }
    // Sorted so the lists do not depend on directory order.
    report.missingFiles.sort();
    report.orphanFiles.sort();
    report.outsideVault.sort();
    report.partialCopies.sort();
    co_return report;
}

QCoro::Task<void> VaultCheckService::fileBack(const QString &path, VaultCheckReport &report)
{
    const QString billingDocs = QDir(report.vaultRoot).filePath(QStringLiteral("_BillingDocs"));
    const QDate date = dateFolderOf(path, billingDocs);
    // Only files directly in a valid date folder are filed as documents.
    if (!date.isValid()) {
        // Not in a date folder: the program never put it there, so it is kept aside, not filed.
        const QDir recovered(QDir(report.vaultRoot).filePath(QStringLiteral("_Recovered")));
        if (!recovered.exists() && !QDir().mkpath(recovered.path()))
            throw AppException(QStringLiteral("Cannot create folder: ") + recovered.path());
        // freeName avoids overwriting anything already recovered: a second scan.pdf becomes
        // scan_v2.pdf.
        const QString target = freeName(recovered, QFileInfo(path).fileName());
        if (!QFile::rename(path, target))
            throw AppException(QStringLiteral("Cannot move ") + path + QStringLiteral(" to ") + target);
        report.actions << QStringLiteral("Moved %1 to %2").arg(path, target);
        co_return;
    }

    // An import may have stored the copy since the inspection: a copy a row owns stays as it is.
    auto owning = ownedFiles();
    // Ownership is read from the database now, not taken from the inspection's filed set.
    if ((co_await owning).contains(cleanPath(path))) {
        report.actions << QStringLiteral("Left %1 as it is: a document owns it").arg(path);
        co_return;
    }

    const QString name = QFileInfo(path).fileName();
    const QString type = FileItem::kindForFileName(name);
    std::optional<QString> text;
    std::optional<ParsedFields> parsed;
    // The copy has no row to say what it was: its text says it, as at an import.
    DocumentKind kind = DocumentKind::Bill;
    QDate serviceDate = date;
    // Only PDFs and images are read. Other types, or no OCR service, are filed as a bill with no
    // text, dated by their folder.
    if (m_ocr && (type == QLatin1String("pdf") || type == QLatin1String("image"))) {
        try {
            auto reading = m_ocr->extractText(path);
            text = co_await reading;
            // EOB text is reread for its kind; all other text goes through the general parser.
            kind = DocumentKindRecognizer().recognise(*text);
            parsed = kind == DocumentKind::Eob ? DocumentKindService::reread(*text, kind, std::nullopt)
                                               : m_parsing.parse(*text);
        } catch (...) {
            DebugLog::write(QStringLiteral("⚠️ OCR failed while filing back ") + path + QStringLiteral(": ")
                + exceptionDisplayText(std::current_exception()));
        }
    }
    // The upload date is the file's modification time, and the service date is its folder's date.
    const FileItem item(FileItem::Fields {
        .id = QUuid::createUuid().toString(QUuid::WithoutBraces),
        .name = name,
        .type = type,
        .path = path,
        .serviceDate = serviceDate,
        .uploadDate = QFileInfo(path).lastModified(),
        .views = 0,
        .rawText = text,
        .parsed = parsed,
        .batchId = std::nullopt,
        .batchFileIds = std::nullopt,
        .kind = kind,
    });
    auto adding = m_items.addItem(item);
    const FileItem stored = co_await adding;
    // The stored item supplies the id and kind used in the action text.
    report.actions << QStringLiteral("Filed %1 back as %2 %3 of %4")
                          .arg(path, stored.isEob() ? QStringLiteral("EOB") : QStringLiteral("document"), stored.id(),
                              LocalVaultService::dateFolderName(date));
}

QCoro::Task<QSet<QString>> VaultCheckService::ownedFiles()
{
    auto reading = m_db.run([](SqlConnection &c) {
        QSet<QString> owned;
        // Bills whose source path is a batch path are left out of the owned set.
        for (const BillsLocalData &bill : Tables::selectBills(c))
            if (!FileItem::isBatchPath(bill.sourcePath))
                owned.insert(cleanPath(bill.sourcePath));
        for (const EobsLocalData &eob : Tables::selectEobs(c))
            owned.insert(cleanPath(eob.sourcePath));
        return owned;
    });
    co_return co_await reading;
}

QCoro::Task<VaultCheckReport> VaultCheckService::repair()
{
    auto before = inspect();
    VaultCheckReport found = co_await before;
    QStringList actions;
    // A copy that cannot be deleted is skipped silently and reappears in the final inspection.
    for (const QString &partial : std::as_const(found.partialCopies)) {
        // An incomplete copy: the document itself is still where the user picked it.
        if (QFile::remove(partial))
            actions << QStringLiteral("Removed the incomplete copy %1").arg(partial);
    }
    for (const QString &orphan : std::as_const(found.orphanFiles)) {
        try {
            // Each orphan works on its own copy of the report, so the actions of one filing never
            // mix with another's. A throwing filing adds only the failure line.
            VaultCheckReport step = found;
            step.actions.clear();
            auto filing = fileBack(orphan, step);
            co_await filing;
            actions << step.actions;
        } catch (...) {
            actions << QStringLiteral("Could not repair %1: %2")
                           .arg(orphan, exceptionDisplayText(std::current_exception()));
        }
    }
    // The returned report is a fresh inspection, so its lists show what remains after the repair.
    auto after = inspect();
    VaultCheckReport report = co_await after;
    report.actions = actions;
    if (report.actions.isEmpty())
        report.actions << QStringLiteral("Nothing to repair");
    co_return report;
}
