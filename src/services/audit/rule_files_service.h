#pragma once

#include "models/rule_file_info.h"
#include "services/audit/rules_loader.h"
#include "services/vault/local_vault_service.h"

#include <QString>

#include <functional>

/// The rule files of the rules folder as the settings card and the command-line tool show them:
/// listing them with what each holds, adding one (copied in, read once, its index built) and
/// removing one with its index.
class RuleFilesService {
public:
    explicit RuleFilesService(LocalVaultService vault);
    /// Works on the given folder instead of the vault's (the command-line tool's --dir).
    static RuleFilesService forDirectory(const QString &dir);

    QString rulesDir() const { return m_rulesDir(); }
    /// Every rule file with its kind, rows and effective range, and the files that could not be read.
    RulesLoader::LoadResult list() const;
    /// Copies `sourcePath` into the rules folder and reads it there. A file that is not a rule file,
    /// or cannot be read, is not kept: throws AppException with the reason.
    RuleFileInfo addFile(const QString &sourcePath) const;
    /// Removes a file of the rules folder by its name, with its index. Throws AppException.
    void removeFile(const QString &name) const;

    /// Whether a file name has a rule file's extension (.csv, .json, .txt, .zip).
    static bool hasRuleFileExtension(const QString &name);
    /// "Code-pair edits · 2,000,000 rows · effective 1996-01-01 to 2024-04-01", or the reason it
    /// could not be read.
    static QString describe(const RuleFileInfo &info);

private:
    explicit RuleFilesService(std::function<QString()> rulesDir);
    std::function<QString()> m_rulesDir;
};
