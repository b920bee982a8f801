#pragma once

#include "models/rule.h"
#include "services/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

/// Reads the unbundling rules from the CSV and JSON files of the vault's rules folder.
class RulesLoader {
public:
    struct LoadResult {
        QStringList errors;
        std::vector<Rule> rules;
        int skippedFiles = 0;
    };

    explicit RulesLoader(LocalVaultService vault);
    /// Reads the given folder instead of the vault's (the command-line tool's --dir).
    static RulesLoader forDirectory(const QString &dir);

    /// Every rule of every file, with the files that had to be skipped. Never throws.
    QCoro::Task<LoadResult> loadRulesWithErrors();
    QCoro::Task<std::vector<Rule>> loadRules();

    /// The synchronous body of loadRulesWithErrors (file reads are quick local work).
    LoadResult loadRulesWithErrorsSync() const;

    /// The rules of one file (possibly none). Never throw.
    static std::vector<Rule> _loadCsvRules(const QString &path);
    static std::vector<Rule> _loadJsonRules(const QString &path);
    /// Rules from CSV text; `sourceFile` names them.
    static std::vector<Rule> parseCsvRules(const QString &text, const QString &sourceFile);
    /// Splits one CSV line into fields; quotes group and "" inside quotes is a literal quote.
    static QStringList _parseCsvLine(const QString &line);

private:
    explicit RulesLoader(std::function<QString()> rulesDir);
    std::function<QString()> m_rulesDir;
};
