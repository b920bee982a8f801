#pragma once

#include "services/parsing/parsing_service.h"
#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class AppDatabase;
class FileItemService;
class KeychainService;
class OcrService;

/// What a vault check found and, after a repair, what it did.
struct VaultCheckReport {
    QString vaultRoot;
    QString database;
    bool databaseExists = false;
    QString keyStatus; // "present", "missing" or "unreadable: <error>"
    QString integrity; // the engine's integrity check: "ok", its findings, or why it could not run
    bool integrityOk = false;
    QStringList missingFiles; // documents (of either kind) whose file is gone from the vault
    QStringList orphanFiles; // vault files that no document of either kind refers to
    QStringList outsideVault; // documents whose file lies outside the vault (an older store's path)
    QStringList partialCopies; // copies cut short by a program that was stopped
    int hiddenRows = 0; // stored documents the lists cannot reach
    int ungroupedBatchMembers = 0; // documents of a batch cut short, listed on their own
    int failedAuditRuns = 0; // audit runs that failed or were stopped
    /// The stored documents by kind: bills and EOBs filed on their own, batch documents, and the
    /// members of batches (either kind).
    struct Counts {
        int bills = 0;
        int eobs = 0;
        int batches = 0;
        int batchMembers = 0;
    } documents;
    QStringList actions; // what the repair did, one sentence each

    /// True when nothing needs the user's attention.
    bool clean() const;
};

/// Looks the vault over: the engine's integrity check, documents (bills and EOBs, batch members of
/// either) whose file is missing or lies outside the vault, files with no document, copies cut
/// short, documents no list reaches, and whether the key is in the credential store. The repair
/// files orphaned copies back as if imported, as the kind their text says (text and fields read
/// when OCR works), moves files that belong to no date folder to "_Recovered" and removes copies
/// cut short. It never changes the kind of a stored document, never files back a copy that a row
/// owns, never makes a key and never opens a database whose key is missing.
class VaultCheckService {
public:
    /// `databasePath` is the file `db` opens; empty: "tallywick.db" in the vault root.
    VaultCheckService(AppDatabase &db, FileItemService &items, KeychainService &keychain, LocalVaultService vault,
        std::shared_ptr<OcrService> ocr = nullptr, QString databasePath = {},
        ParsingService parsing = ParsingService());

    QCoro::Task<VaultCheckReport> check();
    /// Repairs what can be repaired; the report is the state afterwards, with its actions.
    QCoro::Task<VaultCheckReport> repair();

private:
    QCoro::Task<VaultCheckReport> inspect();
    QCoro::Task<void> fileBack(const QString &path, VaultCheckReport &report);
    /// The vault files the stored documents of both kinds refer to, as clean absolute paths.
    QCoro::Task<QSet<QString>> ownedFiles();

    AppDatabase &m_db;
    FileItemService &m_items;
    KeychainService &m_keychain;
    LocalVaultService m_vault;
    std::shared_ptr<OcrService> m_ocr;
    QString m_databasePath;
    ParsingService m_parsing;
};
