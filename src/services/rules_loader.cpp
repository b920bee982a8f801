#include "services/rules_loader.h"

#include "base/app_exception.h"
#include "services/text_rules.h"
#include "base/debug_log.h"
#include "services/rule_file_reader.h"

#include <QDirIterator>
#include <QFileInfo>

RulesLoader::RulesLoader(LocalVaultService vault)
    : m_rulesDir([vault = std::move(vault)] { return vault.getRulesDir(); })
{
}

RulesLoader::RulesLoader(std::function<QString()> rulesDir) : m_rulesDir(std::move(rulesDir)) {}

RulesLoader RulesLoader::forDirectory(const QString &dir)
{
    return RulesLoader(std::function<QString()>([dir] { return dir; }));
}

QCoro::Task<RulesLoader::LoadResult> RulesLoader::loadRulesWithErrors()
{
    co_return loadRulesWithErrorsSync();
}

QCoro::Task<std::vector<Rule>> RulesLoader::loadRules()
{
    co_return loadRulesWithErrorsSync().rules;
}

RulesLoader::LoadResult RulesLoader::loadRulesWithErrorsSync() const
{
    LoadResult result;
    try {
        const QString dir = m_rulesDir();
        if (!QFileInfo(dir).isDir())
            throw AppException(QStringLiteral("Folder not found: ") + dir);
        if (!QFileInfo(dir).isReadable())
            throw AppException(QStringLiteral("Folder cannot be read: ") + dir);
        // No sorting: the entries come in the order the file system lists them.
        // Pipes, devices and links to them are listed too, so that they are reported, not read.
        QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = it.fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
            const bool csv = ext == QLatin1String(".csv");
            if (!csv && ext != QLatin1String(".json"))
                continue;
            try {
                // Folders, devices, pipes and oversized files are skipped with the reason.
                RuleFileReader::checkFile(path);
                std::vector<Rule> rules = csv ? _loadCsvRules(path) : _loadJsonRules(path);
                if (rules.empty()) {
                    ++result.skippedFiles;
                    result.errors.append((csv ? QStringLiteral("Skipped empty/invalid CSV: ")
                                              : QStringLiteral("Skipped empty/invalid JSON: "))
                                         + name);
                } else if (result.rules.empty()) {
                    result.rules = std::move(rules);
                } else {
                    result.rules.insert(result.rules.end(), std::make_move_iterator(rules.begin()),
                                        std::make_move_iterator(rules.end()));
                }
            } catch (...) {
                const QString text = exceptionDisplayText(std::current_exception());
                ++result.skippedFiles;
                result.errors.append(QStringLiteral("Error parsing ") + name + QStringLiteral(": ") + text);
                DebugLog::write(QStringLiteral("⚠️ Error parsing rule file ") + path + QStringLiteral(": ") + text);
            }
        }
    } catch (...) {
        const QString text = exceptionDisplayText(std::current_exception());
        result.errors.append(QStringLiteral("Error accessing _Rules directory: ") + text);
        DebugLog::write(QStringLiteral("⚠️ Error loading rules: ") + text);
    }
    return result;
}

std::vector<Rule> RulesLoader::_loadCsvRules(const QString &path)
{
    std::vector<Rule> rules;
    try {
        RuleFileReader::readCsvFile(path, rules);
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ Error parsing CSV file ") + path + QStringLiteral(": ")
                        + exceptionDisplayText(std::current_exception()));
    }
    return rules;
}

std::vector<Rule> RulesLoader::parseCsvRules(const QString &text, const QString &sourceFile)
{
    std::vector<Rule> rules;
    RuleFileReader::readCsvText(text, sourceFile, rules);
    return rules;
}

std::vector<Rule> RulesLoader::_loadJsonRules(const QString &path)
{
    std::vector<Rule> rules;
    try {
        RuleFileReader::readJsonFile(path, rules);
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ Error parsing JSON file ") + path + QStringLiteral(": ")
                        + exceptionDisplayText(std::current_exception()));
    }
    return rules;
}

QStringList RulesLoader::_parseCsvLine(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                field.append(QLatin1Char('"'));
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    fields.append(field);
    return fields;
}
