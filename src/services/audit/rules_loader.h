#pragma once

#include "models/code_pair_edit_table.h"
#include "models/rule.h"
#include "models/rule_file_info.h"
#include "services/vault/local_vault_service.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

/// Reads the unbundling rules from the files of the vault's rules folder: CSV and JSON rule
/// files, and published code-pair edit files (their text, or the zip archive holding it).
class RulesLoader {
public:
    struct LoadResult {
        QStringList errors;
        std::vector<Rule> rules;
        int skippedFiles = 0;
        /// The code-pair edit files' tables, in folder order.
        std::vector<std::shared_ptr<const CodePairEditTable>> editTables;
        /// Every rule file met, read or not, in folder order.
        std::vector<RuleFileInfo> files;

        /// Rules plus code-pair edits.
        qint64 ruleCount() const;
    };

    explicit RulesLoader(LocalVaultService vault);
    /// Reads the given folder instead of the vault's (the command-line tool's --dir).
    static RulesLoader forDirectory(const QString &dir);

    /// Every rule of every file, with the files that had to be skipped, read on a worker thread.
    /// Never throws.
    QCoro::Task<LoadResult> loadRulesWithErrors();
    QCoro::Task<std::vector<Rule>> loadRules();

    /// The synchronous body of loadRulesWithErrors.
    LoadResult loadRulesWithErrorsSync() const;

    /// The rules of one file (possibly none). Never throw.
    static std::vector<Rule> _loadCsvRules(const QString &path);
    static std::vector<Rule> _loadJsonRules(const QString &path);
    /// Rules from CSV text; `sourceFile` names them.
    static std::vector<Rule> parseCsvRules(const QString &text, const QString &sourceFile);
    /// The edits of a code-pair edit file (.txt or .zip), from its index when that is current;
    /// otherwise parsed and indexed anew. Throws CodePairEditReader::NotEdits for a file without
    /// edits and AppException for a damaged one.
    static std::shared_ptr<const CodePairEditTable> loadCodePairEdits(const QString &path);
    /// Whether a .txt file starts like a code-pair edit file (other text files are not rule files).
    static bool looksLikeCodePairEdits(const QString &path);
    /// Splits one CSV line into fields; quotes group and "" inside quotes is a literal quote.
    static QStringList _parseCsvLine(const QString &line);

private:
    explicit RulesLoader(std::function<QString()> rulesDir);
    std::function<QString()> m_rulesDir;
};
