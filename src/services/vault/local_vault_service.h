#pragma once

#include "services/app/prefs_service.h"

#include <QDate>
#include <QString>

/// Resolves the vault root, creates its folders on demand and files copies of documents into it.
/// Operations are quick local file-system work and run synchronously on the caller's thread;
/// failures throw AppException with the texts the user sees.
class LocalVaultService {
public:
    explicit LocalVaultService(PrefsService prefs);

    QString getRootDir() const;
    QString getBillingDocsDir(const QDate &date) const;
    QString getSummariesDir() const;
    QString getExportsDir() const;
    QString getRulesDir() const;
    /// Copies the source into the date's folder under a free name (never replacing a file). The
    /// copy is written under a partial name and renamed when complete; it is private to the user.
    QString copyIntoBillingDocs(const QDate &date, const QString &sourcePath) const;
    /// File names of copies still being written begin with this; followed by the writer's pid.
    static QString partialPrefix() { return QStringLiteral(".tallywick-partial-"); }

    /// The default root: the user's documents folder joined with "Tallywick".
    static QString defaultRootDir();
    /// Creates _BillingDocs, _Summaries and _Exports under root when missing.
    static void ensureStandardFolders(const QString &root);
    /// "YYYY-MM-DD" of a local calendar date.
    static QString dateFolderName(const QDate &date);
    /// Replaces the characters < > : " / \ | ? * with "_".
    static QString sanitizeFileName(const QString &name);

    /// When set, getRootDir returns this folder (creating it and its standard folders) and ignores
    /// the stored override. The command-line tool's --vault uses it; nothing is stored.
    static void setSessionRootDir(const QString &root);
    static QString sessionRootDir();

private:
    QString subDir(const QString &name) const;
    PrefsService m_prefs;
};
