/*
 * Loads rules, each a pair of codes with an optional description and id, from the CSV and JSON
 * files in a rules folder that a function given at construction names: the vault's rules folder or
 * a fixed path. loadRulesWithErrorsSync walks the folder, picks a parser by file extension, and
 * appends each file's rules in the order the file system lists the files. It also counts skipped
 * files and collects a message for each one. Each parser catches its own failures, logs them and
 * returns what it has, so a bad file becomes an empty list rather than an exception. The coroutine
 * entry points only wrap the synchronous result.
 */
#include "services/rules_loader.h"

#include "base/app_exception.h"
#include "services/text_rules.h"
#include "base/debug_log.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot open file: ") + file.errorString());
    return file.readAll();
}

QString decodeUtf8Strict(const QByteArray &bytes)
{
    // The strict check rejects the whole file on any malformed byte sequence instead of keeping
    // replacement characters.
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw AppException(QStringLiteral("The file is not valid UTF-8 text"));
    return text;
}

QStringView trimmedView(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && TextRules::isTrimSpace(s[begin]))
        ++begin;
    while (end > begin && TextRules::isTrimSpace(s[end - 1]))
        --end;
    // The result points into s, so it is valid only while the string behind s lives.
    return s.mid(begin, end - begin);
}

// taken is the count of rules already accepted from the same file, so numbering restarts per file:
// after two rules the next id is RULE-3.
QString ruleNumberId(std::size_t taken) { return QStringLiteral("RULE-") + QString::number(taken + 1); }

// A JSON value in its text form; null and absent give no value.
std::optional<QString> jsonText(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers and other non-string values keep their JSON text, so a code of 99213 becomes
    // "99213".
    return QString::fromStdString(it->dump());
}

} // namespace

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
    // The load runs synchronously inside the coroutine; the task only carries the result back.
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
        // A missing or unreadable folder, or a throw from the folder function, ends the walk with
        // one folder error; skippedFiles counts only files.
        const QString dir = m_rulesDir();
        if (!QFileInfo(dir).isDir())
            throw AppException(QStringLiteral("Folder not found: ") + dir);
        if (!QFileInfo(dir).isReadable())
            throw AppException(QStringLiteral("Folder cannot be read: ") + dir);
        // No sorting: the entries come in the order the file system lists them.
        QDirIterator it(dir, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = it.fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // The extension is the text from the last dot, lowercased, so "Rules.JSON" is read and
            // a name with no dot is ignored.
            const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
            const bool csv = ext == QLatin1String(".csv");
            if (!csv && ext != QLatin1String(".json"))
                continue;
            try {
                std::vector<Rule> rules = csv ? _loadCsvRules(path) : _loadJsonRules(path);
                // An empty list covers both a file with no usable rows and one that failed to read
                // or parse.
                if (rules.empty()) {
                    ++result.skippedFiles;
                    result.errors.append((csv ? QStringLiteral("Skipped empty/invalid CSV: ")
                                              : QStringLiteral("Skipped empty/invalid JSON: "))
                                         + name);
                } else if (result.rules.empty()) {
                    // The first non-empty file is moved in whole rather than appended element by
                    // element.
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
    try {
        return parseCsvRules(decodeUtf8Strict(readAll(path)), QFileInfo(path).fileName());
    } catch (...) {
        DebugLog::write(QStringLiteral("⚠️ Error parsing CSV file ") + path + QStringLiteral(": ")
                        + exceptionDisplayText(std::current_exception()));
        return {};
    }
}

std::vector<Rule> RulesLoader::parseCsvRules(const QString &text, const QString &sourceFile)
{
    std::vector<Rule> rules;
    // The newline count plus one bounds the number of rows.
    rules.reserve(static_cast<std::size_t>(text.count(QLatin1Char('\n'))) + 1);
    bool first = true;
    qsizetype start = 0;
    // The <= lets a last line with no trailing newline be read. For "a,b" (size 3) the end is -1,
    // so it becomes 3, the line is read, start becomes 4 and the loop stops.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView line = trimmedView(QStringView(text).mid(start, end - start));
        start = end + 1;
        if (line.isEmpty())
            continue;
        // Only the first non-blank line is checked: if it contains "code" in any case it is taken
        // as a header and dropped, even if it holds data.
        if (first) {
            first = false;
            if (line.toString().toLower().contains(QLatin1String("code")))
                continue;
        }
        // Most lines hold no quotes; those split at the commas directly.
        const QStringList fields = line.contains(QLatin1Char('"'))
            ? _parseCsvLine(line.toString())
            : line.toString().split(QLatin1Char(','));
        if (fields.size() < 2)
            continue;
        Rule rule;
        rule.code1 = TextRules::trimmed(fields[0]);
        rule.code2 = TextRules::trimmed(fields[1]);
        if (rule.code1.isEmpty() || rule.code2.isEmpty())
            continue;
        if (fields.size() > 2)
            rule.description = TextRules::trimmed(fields[2]);
        // A fourth field is the id even when it is empty; fields past the fourth are ignored.
        rule.id = fields.size() > 3 ? TextRules::trimmed(fields[3]) : ruleNumberId(rules.size());
        rule.sourceFile = sourceFile;
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::vector<Rule> RulesLoader::_loadJsonRules(const QString &path)
{
    std::vector<Rule> rules;
    try {
        const QByteArray bytes = readAll(path);
        // A parse error throws before any rule is added, so the file yields an empty list; a throw
        // later keeps the rules added so far.
        const auto doc = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
        if (!doc.is_array())
            return rules;
        const QString sourceFile = QFileInfo(path).fileName();
        for (const auto &element : doc) {
            if (!element.is_object())
                continue;
            const auto code1 = jsonText(element, "code1");
            const auto code2 = jsonText(element, "code2");
            // Elements with a missing, null or empty code are skipped.
            if (!code1 || !code2 || code1->isEmpty() || code2->isEmpty())
                continue;
            Rule rule;
            rule.code1 = *code1;
            rule.code2 = *code2;
            rule.description = jsonText(element, "description");
            // A missing or null id gets a number from the rule's position among the rules accepted
            // from this file.
            rule.id = jsonText(element, "id").value_or(ruleNumberId(rules.size()));
            rule.sourceFile = sourceFile;
            rules.push_back(std::move(rule));
        }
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
        // A quote toggles quoted mode, and inside quotes a doubled quote yields one literal quote.
        // For the line "say ""hi""",c the fields are: say "hi" and c.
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
    // The final field is always appended, so a line with n unquoted commas gives n+1 fields and a
    // trailing comma adds an empty one.
    fields.append(field);
    return fields;
}
