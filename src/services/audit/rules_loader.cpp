/*
 * Gathers every rule of a folder into one LoadResult. CSV and JSON files become Rule records
 * appended in listing order. A .zip file, or a .txt file that looks like code-pair edits, becomes
 * a shared edit table, taken from a saved index when one loads and otherwise parsed and indexed.
 * Each listed file gets a RuleFileInfo; a file that fails is counted, its message is added to the
 * errors, and the loop goes on. loadRulesWithErrors resolves the folder on the calling thread and
 * runs the synchronous loader on a worker through a fresh forDirectory loader.
 */
#include "services/audit/rules_loader.h"

#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/audit/code_pair_edit_index.h"
#include "services/audit/code_pair_edit_reader.h"
#include "services/audit/rule_file_reader.h"
#include "services/parsing/text_rules.h"

#include <QCoro/QCoroFuture>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <numeric>

RulesLoader::RulesLoader(LocalVaultService vault)
    : m_rulesDir([vault = std::move(vault)] { return vault.getRulesDir(); })
{
}

RulesLoader::RulesLoader(std::function<QString()> rulesDir) : m_rulesDir(std::move(rulesDir))
{
}

RulesLoader RulesLoader::forDirectory(const QString &dir)
{
    return RulesLoader(std::function<QString()>([dir] { return dir; }));
}

QCoro::Task<RulesLoader::LoadResult> RulesLoader::loadRulesWithErrors()
{
    // The folder is resolved on the caller's thread (it reads the preferences); the files, which
    // can hold millions of code pairs to parse, are read on a worker.
    QString dir;
    try {
        // If resolving the folder throws, the synchronous loader runs here instead; it calls the
        // resolver again inside its own handler and reports the failure in the result.
        dir = m_rulesDir();
    } catch (...) {
        co_return loadRulesWithErrorsSync();
    }
    // The future is made outside the co_await expression: g++ 12 destroys a capturing lambda
    // temporary there twice.
    QFuture<LoadResult> loading = QtConcurrent::run([dir] { return forDirectory(dir).loadRulesWithErrorsSync(); });
    LoadResult result = co_await loading;
    co_return result;
}

QCoro::Task<std::vector<Rule>> RulesLoader::loadRules()
{
    LoadResult result = co_await loadRulesWithErrors();
    co_return std::move(result.rules);
}

RulesLoader::LoadResult RulesLoader::loadRulesWithErrorsSync() const
{
    LoadResult result;
    try {
        const QString dir = m_rulesDir();
        // These throws, and any from the iterator, are caught at the end and become a single error
        // entry, with whatever was loaded so far kept.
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
            // The extension is the lowercased text from the last dot: "Edits.2024.TXT" gives
            // ".txt", and a name with no dot is ignored.
            const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
            const bool csv = ext == QLatin1String(".csv");
            const bool json = ext == QLatin1String(".json");
            const bool zip = ext == QLatin1String(".zip");
            const bool txt = ext == QLatin1String(".txt");
            if (!csv && !json && !zip && !txt)
                continue;
            // Other text files (notes, read-mes) are not rule files and stay unmentioned.
            if (txt && !looksLikeCodePairEdits(path))
                continue;
            RuleFileInfo info;
            info.name = name;
            info.kind = csv ? QStringLiteral("CSV rules")
                : json      ? QStringLiteral("JSON rules")
                            : QStringLiteral("Code-pair edits");
            // A skipped file is still listed, with its error set, and counted in skippedFiles.
            const auto skip = [&](const QString &error) {
                ++result.skippedFiles;
                result.errors.append(error);
                info.error = error;
            };
            try {
                // Folders, devices, pipes and oversized files are skipped with the reason.
                RuleFileReader::checkFile(path);
                if (zip || txt) {
                    std::shared_ptr<const CodePairEditTable> table = loadCodePairEdits(path);
                    info.rows = qint64(table->size());
                    info.firstEffective = table->firstEffective();
                    info.lastEffective = table->lastEffective();
                    result.editTables.push_back(std::move(table));
                } else {
                    std::vector<Rule> rules = csv ? _loadCsvRules(path) : _loadJsonRules(path);
                    info.rows = qint64(rules.size());
                    // The CSV and JSON helpers log and swallow their errors, so a file that failed
                    // to parse arrives here as empty, or with the rows read before the failure.
                    // Only an empty one is reported.
                    if (rules.empty()) {
                        skip((csv ? QStringLiteral("Skipped empty/invalid CSV: ")
                                  : QStringLiteral("Skipped empty/invalid JSON: "))
                            + name);
                    } else if (result.rules.empty()) {
                        result.rules = std::move(rules);
                    } else {
                        result.rules.insert(result.rules.end(), std::make_move_iterator(rules.begin()),
                            std::make_move_iterator(rules.end()));
                    }
                }
            } catch (const CodePairEditReader::NotEdits &) {
                skip(QStringLiteral("Skipped archive without code-pair edits: ") + name);
            } catch (...) {
                const QString text = exceptionDisplayText(std::current_exception());
                skip(QStringLiteral("Error parsing ") + name + QStringLiteral(": ") + text);
                DebugLog::write(QStringLiteral("⚠️ Error parsing rule file ") + path + QStringLiteral(": ") + text);
            }
            // Pushed on every path, skipped files included, once the file has passed the extension
            // and text checks.
            result.files.push_back(std::move(info));
        }
    } catch (...) {
        const QString text = exceptionDisplayText(std::current_exception());
        result.errors.append(QStringLiteral("Error accessing _Rules directory: ") + text);
        DebugLog::write(QStringLiteral("⚠️ Error loading rules: ") + text);
    }
    return result;
}

qint64 RulesLoader::LoadResult::ruleCount() const
{
    // Edit table rows count as rules: 10 rules and two tables of 5 and 7 edits give 22.
    return std::accumulate(editTables.begin(), editTables.end(), qint64(rules.size()),
        [](qint64 n, const auto &table) { return n + qint64(table->size()); });
}

bool RulesLoader::looksLikeCodePairEdits(const QString &path)
{
    // Pipes and devices are not opened (a pipe would block the read).
    if (!QFileInfo(path).isFile())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // Only the first 64 KiB are examined.
    const QByteArray head = file.read(64 * 1024);
    return CodePairEditReader::looksLikeEdits(std::string_view(head.constData(), std::size_t(head.size())));
}

std::shared_ptr<const CodePairEditTable> RulesLoader::loadCodePairEdits(const QString &path)
{
    // A saved index, when it loads, spares parsing the file.
    if (std::optional<CodePairEditTable> indexed = CodePairEditIndex::load(path))
        return std::make_shared<const CodePairEditTable>(std::move(*indexed));
    auto table = std::make_shared<const CodePairEditTable>(CodePairEditReader::readFile(path));
    try {
        CodePairEditIndex::save(path, *table);
    } catch (...) {
        // A folder that cannot be written only costs the next load a parse.
        DebugLog::write(QStringLiteral("⚠️ Could not index rule file ") + path + QStringLiteral(": ")
            + exceptionDisplayText(std::current_exception()));
    }
    return table;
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

// Quotes toggle the quoted state and are not kept; inside quotes a doubled quote gives one quote,
// and a comma is text. Example: a,"b,c","d""e" gives a | b,c | d"e. An unclosed quote runs to the
// end of the line, and fields are not trimmed here.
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
    // The last field is appended after the loop, so a trailing comma yields a final empty field.
    fields.append(field);
    return fields;
}
