/*
 * Turns CSV and JSON rule files into Rule records appended to a caller's vector, within the size
 * and depth limits of RuleFileReader. CSV text, from memory or from a device, is split into lines
 * that CsvRows converts one at a time. JSON is parsed with a callback that converts each top-level
 * array element and then discards it. The file entry points call checkFile before opening. Rules
 * without an id are numbered from one within each file.
 */
#include "services/audit/rule_file_reader.h"

#include "base/app_exception.h"
#include "services/audit/rules_loader.h"
#include "services/parsing/text_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

namespace {

QString ruleNumberId(std::size_t taken)
{
    // Numbering is one-based: with no rule yet taken from this file, the id is "RULE-1".
    return QStringLiteral("RULE-") + QString::number(taken + 1);
}

QStringView trimmedView(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && TextRules::isTrimSpace(s[begin]))
        ++begin;
    while (end > begin && TextRules::isTrimSpace(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// The CSV rows of one file, fed one line at a time.
class CsvRows {
public:
    // m_firstRule remembers how many rules the vector held before this file, so numbering stays
    // per file when several files share one vector.
    CsvRows(const QString &sourceFile, std::vector<Rule> &rules)
        : m_sourceFile(sourceFile), m_rules(rules), m_firstRule(rules.size())
    {
    }

    void add(QStringView rawLine)
    {
        const QStringView line = trimmedView(rawLine);
        if (line.isEmpty())
            return;
        // Only the first non-blank line can be a header, and it is skipped when it contains "code"
        // in any case: "Code1,Code2,Description" is skipped, while a first line "99213,99214" is
        // kept as a rule.
        if (m_first) {
            m_first = false;
            if (line.toString().toLower().contains(QLatin1String("code")))
                return;
        }
        // Most lines hold no quotes; those split at the commas directly.
        const QStringList fields = line.contains(QLatin1Char('"')) ? RulesLoader::_parseCsvLine(line.toString())
                                                                   : line.toString().split(QLatin1Char(','));
        if (fields.size() < 2)
            return;
        Rule rule;
        rule.code1 = TextRules::trimmed(fields[0]);
        rule.code2 = TextRules::trimmed(fields[1]);
        if (rule.code1.isEmpty() || rule.code2.isEmpty())
            return;
        if (fields.size() > 2)
            rule.description = TextRules::trimmed(fields[2]);
        // The fallback number counts this file's accepted rows, including those with their own id:
        // a row without an id after three accepted rows gets "RULE-4".
        rule.id = fields.size() > 3 ? TextRules::trimmed(fields[3]) : ruleNumberId(m_rules.size() - m_firstRule);
        rule.sourceFile = m_sourceFile;
        m_rules.push_back(std::move(rule));
    }

private:
    const QString &m_sourceFile;
    std::vector<Rule> &m_rules;
    std::size_t m_firstRule;
    bool m_first = true;
};

// A JSON value in its text form; null and absent give no value.
std::optional<QString> jsonText(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // Strings come back without quotes and booleans as "true" or "false". Numbers, arrays and
    // objects come back as their JSON text, so a code given as the number 99213 reads as "99213".
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_boolean())
        return it->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(it->dump());
}

} // namespace

void RuleFileReader::checkFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile() is true for regular files only (following links): no folders, devices or pipes,
    // which could be read without end or block the reader.
    if (!info.isFile())
        throw AppException(QStringLiteral("Not a regular file"));
    if (info.size() > kMaxFileBytes)
        throw AppException(QStringLiteral("File is larger than ") + QString::number(kMaxFileBytes / (1024 * 1024))
            + QStringLiteral(" MB"));
}

void RuleFileReader::readCsvText(QStringView text, const QString &sourceFile, std::vector<Rule> &rules)
{
    CsvRows rows(sourceFile, rules);
    qsizetype start = 0;
    // With start <= size, add is also called for the empty tail after a final newline, and once
    // for empty text; add ignores blank lines.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        rows.add(text.mid(start, end - start));
        start = end + 1;
    }
}

void RuleFileReader::readCsv(QIODevice &in, const QString &sourceFile, std::vector<Rule> &rules)
{
    CsvRows rows(sourceFile, rules);
    QStringDecoder decoder(QStringConverter::Utf8);
    qint64 total = 0;
    while (!in.atEnd()) {
        const QByteArray bytes = in.readLine();
        if (bytes.isEmpty())
            break;
        // The byte count is summed as lines are read rather than taken from the file size, so the
        // limit also holds for input whose size is not known up front.
        total += bytes.size();
        if (total > kMaxFileBytes)
            throw AppException(QStringLiteral("File is larger than ") + QString::number(kMaxFileBytes / (1024 * 1024))
                + QStringLiteral(" MB"));
        const QString line = decoder(bytes);
        // Reading stops at the first line with invalid UTF-8; rows added before it stay in the
        // vector.
        if (decoder.hasError())
            throw AppException(QStringLiteral("The file is not valid UTF-8 text"));
        rows.add(line);
    }
}

void RuleFileReader::readCsvFile(const QString &path, std::vector<Rule> &rules)
{
    checkFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot open file: ") + file.errorString());
    readCsv(file, QFileInfo(path).fileName(), rules);
}

void RuleFileReader::readJson(const QByteArray &bytes, const QString &sourceFile, std::vector<Rule> &rules)
{
    using Json = nlohmann::ordered_json;
    const std::size_t firstRule = rules.size();
    bool topIsArray = false;
    // Each element of the top-level array is turned into its rule as soon as it is complete and
    // then dropped, so the whole document never stands in memory at once.
    const Json::parser_callback_t onEvent = [&](int depth, Json::parse_event_t event, Json &parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (depth == 0)
                topIsArray = event == Json::parse_event_t::array_start;
            // The depth passed is that of the container just opened, with the top level at 0, so a
            // container at depth 64 or more throws. That exception leaves through parse to the
            // catch-all below, which also rolls back this document's rules.
            if (depth >= kMaxJsonDepth)
                throw AppException(
                    QStringLiteral("Nested deeper than ") + QString::number(kMaxJsonDepth) + QStringLiteral(" levels"));
            return true;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
        case Json::parse_event_t::value:
            // Only the completion of a direct element of a top-level array reaches the conversion;
            // inner values and a top-level object's members are kept until their container ends.
            if (depth != 1 || !topIsArray)
                return true;
            if (parsed.is_object()) {
                const auto code1 = jsonText(parsed, "code1");
                const auto code2 = jsonText(parsed, "code2");
                if (code1 && code2 && !code1->isEmpty() && !code2->isEmpty()) {
                    Rule rule;
                    rule.code1 = *code1;
                    rule.code2 = *code2;
                    rule.description = jsonText(parsed, "description");
                    rule.id = jsonText(parsed, "id").value_or(ruleNumberId(rules.size() - firstRule));
                    rule.sourceFile = sourceFile;
                    rules.push_back(std::move(rule));
                }
            }
            // Returning false removes the element from the parsed array, scalars and rejected
            // objects included, so the array stays empty however long the file is.
            return false;
        case Json::parse_event_t::key:
            return true;
        }
        return true;
    };
    try {
        const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), onEvent);
        (void)doc;
    } catch (const Json::exception &error) {
        // A document that does not decode gives no rules at all.
        rules.resize(firstRule);
        throw AppException(QString::fromUtf8(error.what()));
    } catch (...) {
        rules.resize(firstRule);
        throw;
    }
}

void RuleFileReader::readJsonFile(const QString &path, std::vector<Rule> &rules)
{
    checkFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot open file: ") + file.errorString());
    // Reading one byte past the limit catches a file that grew after checkFile measured it.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        throw AppException(QStringLiteral("File is larger than ") + QString::number(kMaxFileBytes / (1024 * 1024))
            + QStringLiteral(" MB"));
    readJson(bytes, QFileInfo(path).fileName(), rules);
}
