/*
 * Tests RulesLoader, which reads every .csv and .json rule file in a folder into Rule values and
 * counts and names the files it skips. The fixture writes files into a fresh temporary folder and
 * loads through RulesLoader::forDirectory, so each case goes through the same folder scan as real
 * use. Further tests cover the CSV field splitter, the command-line "rules" output, files that
 * could hang or exhaust the reader, and RuleFileReader's row-by-row CSV reading.
 */
#include "base/app_exception.h"
#include "base/debug_log.h"
#include "services/audit/rule_file_reader.h"
#include "services/audit/rules_loader.h"
#include "support/test_database.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

// Lets GoogleTest print a QString as quoted text in failure messages instead of as raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class RulesLoaderTest : public ::testing::Test {
protected:
    // An ASSERT failure here only returns from this helper, so the calling test carries on with a
    // missing or partial file.
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    RulesLoader::LoadResult load()
    {
        return TestDatabase::await(RulesLoader::forDirectory(m_dir.path()).loadRulesWithErrors());
    }
    /// The rules of a single file, loaded through the folder.
    std::vector<Rule> loadOne(const QString &name, const QByteArray &content)
    {
        write(name, content);
        return load().rules;
    }

    // A new folder for each test, removed when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// A null description stays null, which is distinct from an empty string: the expectations below
// tell the two apart.
Rule rule(const char *id, const char *c1, const char *c2, std::optional<const char *> description, const char *file)
{
    return Rule {QString::fromUtf8(id), QString::fromUtf8(c1), QString::fromUtf8(c2),
        description ? std::optional<QString>(QString::fromUtf8(*description)) : std::nullopt, QString::fromUtf8(file)};
}

} // namespace

// Quotes toggle quoted mode and are dropped, and a doubled quote inside quotes yields one literal
// quote. A trailing comma adds an empty field, an empty line gives one empty field, and an
// unclosed quote runs to the end of the line.
TEST(RulesLoaderCsvLine, SplitsFieldsWithQuotes)
{
    const std::vector<std::pair<QString, QStringList>> cases {
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("A100,B200,\"Panel, with comma\",R-1"),
            {QStringLiteral("A100"), QStringLiteral("B200"), QStringLiteral("Panel, with comma"),
                QStringLiteral("R-1")}},
        {QStringLiteral("ab\"c,d\"e"), {QStringLiteral("abc,de")}},
        {QStringLiteral("\"say \"\"hi\"\"\",x"), {QStringLiteral("say \"hi\""), QStringLiteral("x")}},
        // Outside quotes "" only toggles twice.
        {QStringLiteral("a\"\"b,c"), {QStringLiteral("ab"), QStringLiteral("c")}},
        {QStringLiteral("a,b,"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QString(), {QString()}},
        {QStringLiteral("\"open,never closed"), {QStringLiteral("open,never closed")}},
    };
    for (const auto &[line, fields] : cases)
        EXPECT_EQ(RulesLoader::_parseCsvLine(line), fields) << line.toStdString();
}

TEST_F(RulesLoaderTest, CsvFormat)
{
    struct Case {
        const char *name;
        QByteArray content;
        std::vector<Rule> expected;
    };
    // An id defaults to RULE-n, where n counts the rows kept so far. For example, the three lines
    // lacking a code are skipped, so A100,B200 is RULE-1; X keeps its own id but still counts,
    // which makes E500 RULE-3. Fields are trimmed and the byte-order mark and CR are dropped. An
    // empty fourth field gives an empty id rather than a RULE-n.
    const std::vector<Case> cases {
        {"header skipped, quoted description", "code1,code2,description,id\nA100,B200,\"Panel, with comma\",R-1\n",
            {rule("R-1", "A100", "B200", "Panel, with comma", "r.csv")}},
        {"no header: the first line is data", "A100,B200\nC300,D400\n",
            {rule("RULE-1", "A100", "B200", std::nullopt, "r.csv"),
                rule("RULE-2", "C300", "D400", std::nullopt, "r.csv")}},
        {"a first line containing \"code\" is a header", "A100,B200,code pair for wellness\nC300,D400\n",
            {rule("RULE-1", "C300", "D400", std::nullopt, "r.csv")}},
        {"only the first non-empty line can be a header", "\n\n  \nA100,B200\nCODE1,CODE2\n",
            {rule("RULE-1", "A100", "B200", std::nullopt, "r.csv"),
                rule("RULE-2", "CODE1", "CODE2", std::nullopt, "r.csv")}},
        {"byte-order mark and Windows line ends",
            "\xEF\xBB\xBF"
            "A100,B200,Panel\r\n\r\nC300 , D400 ,\" spaced \",  R-9 \r\n",
            {rule("RULE-1", "A100", "B200", "Panel", "r.csv"), rule("R-9", "C300", "D400", "spaced", "r.csv")}},
        {"skipped lines do not advance the numbering", "A100\n,B200\nA100, \nA100,B200\nC300,D400,desc,X\nE500,F600\n",
            {rule("RULE-1", "A100", "B200", std::nullopt, "r.csv"), rule("X", "C300", "D400", "desc", "r.csv"),
                rule("RULE-3", "E500", "F600", std::nullopt, "r.csv")}},
        {"empty third and fourth fields give empty texts", "A100,B200,,\n", {rule("", "A100", "B200", "", "r.csv")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_dir.filePath(QStringLiteral("r.csv")));
        EXPECT_EQ(loadOne(QStringLiteral("r.csv"), c.content), c.expected);
    }
}

TEST_F(RulesLoaderTest, JsonFormat)
{
    struct Case {
        const char *name;
        QByteArray content;
        std::vector<Rule> expected;
    };
    // Non-string values become their text form, and a null id or description counts as absent.
    // Elements that are not objects, or lack a non-empty code, are skipped without advancing the
    // numbering, so the last object is RULE-1 with its spaces kept.
    const std::vector<Case> cases {
        {"objects with and without ids",
            R"([{"id":"J-1","code1":"A100","code2":"B200","description":"Panel"},{"code1":"C300","code2":"D400"}])",
            {rule("J-1", "A100", "B200", "Panel", "r.json"), rule("RULE-2", "C300", "D400", std::nullopt, "r.json")}},
        {"values in their text form",
            R"([{"id":7,"code1":100,"code2":true,"description":1.5},{"code1":"A","code2":false,"id":null,"description":null}])",
            {rule("7", "100", "true", "1.5", "r.json"), rule("RULE-2", "A", "false", std::nullopt, "r.json")}},
        {"codes are required, not trimmed; other elements ignored",
            R"([1,"x",null,{"code1":"A"},{"code1":"","code2":"B"},{"code1":" A ","code2":"B"}])",
            {rule("RULE-1", " A ", "B", std::nullopt, "r.json")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_dir.filePath(QStringLiteral("r.json")));
        EXPECT_EQ(loadOne(QStringLiteral("r.json"), c.content), c.expected);
    }
}

TEST_F(RulesLoaderTest, SkippedAndIgnoredFiles)
{
    write(QStringLiteral("object.json"), R"({"code1":"A","code2":"B"})");
    write(QStringLiteral("empty.JSON"), "[]");
    write(QStringLiteral("broken.json"), "[{");
    write(QStringLiteral("header-only.csv"), "code1,code2\n");
    write(QStringLiteral("latin1.csv"), "A100,B200,caf\xE9\n");
    write(QStringLiteral("rules.txt"), "A100,B200\n");
    write(QStringLiteral("noext"), "A100,B200\n");
    write(QStringLiteral("a.csv"), "A100,B200\n");
    write(QStringLiteral("b.CSV"), "C300,D400\n");
    QDir(m_dir.path()).mkdir(QStringLiteral("sub.csv"));

    DebugLog::Capture debug;
    const auto result = load();
    EXPECT_EQ(result.skippedFiles, 5);
    QStringList errors = result.errors;
    errors.sort();
    EXPECT_EQ(errors,
        (QStringList {QStringLiteral("Skipped empty/invalid CSV: header-only.csv"),
            QStringLiteral("Skipped empty/invalid CSV: latin1.csv"),
            QStringLiteral("Skipped empty/invalid JSON: broken.json"),
            QStringLiteral("Skipped empty/invalid JSON: empty.JSON"),
            QStringLiteral("Skipped empty/invalid JSON: object.json")}));
    // Ids are per file, so both files start at RULE-1.
    ASSERT_EQ(result.rules.size(), 2u);
    for (const Rule &r : result.rules)
        EXPECT_EQ(r.id, QStringLiteral("RULE-1"));
    // Of the five skips, only the unparsable JSON and the undecodable CSV are also written to the
    // debug log.
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("⚠️ Error parsing JSON file ")).size(), 1);
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("⚠️ Error parsing CSV file ")).size(), 1);
    // loadRules gives the same rules without the error details.
    EXPECT_EQ(TestDatabase::await(RulesLoader::forDirectory(m_dir.path()).loadRules()).size(), 2u);
}

// A missing folder yields no rules, no skipped files and a single error naming the folder failure.
TEST_F(RulesLoaderTest, UnreachableFolder)
{
    DebugLog::Capture debug;
    const auto result = TestDatabase::await(
        RulesLoader::forDirectory(m_dir.filePath(QStringLiteral("missing"))).loadRulesWithErrors());
    EXPECT_TRUE(result.rules.empty());
    EXPECT_EQ(result.skippedFiles, 0);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("Error accessing _Rules directory: Exception: ")));
    EXPECT_EQ(debug.linesStartingWith(QStringLiteral("⚠️ Error loading rules: ")).size(), 1);
}

// Runs the built command-line tool with "rules --dir", waiting up to 30 seconds, and compares its
// JSON output. ordered_json keeps the key order: rules, then errors, then skippedFiles.
TEST_F(RulesLoaderTest, CommandLinePrintsRulesErrorsAndSkippedCount)
{
    write(QStringLiteral("pairs.csv"), "code1,code2,description,id\nA100,B200,\"Panel, with comma\",R-1\nC300,D400\n");
    write(QStringLiteral("empty.json"), "[]");
    QProcess cli;
    cli.start(QStringLiteral(TALLYWICK_CLI_PATH), {QStringLiteral("rules"), QStringLiteral("--dir"), m_dir.path()});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    auto out = nlohmann::ordered_json::parse(cli.readAllStandardOutput().toStdString());
    // The files are listed after these, in the folder's order.
    ASSERT_EQ(out["files"].size(), 2u);
    // The files list is removed before the text comparison because its order follows the folder.
    out.erase("files");
    EXPECT_EQ(out.dump(),
        R"({"rules":[{"id":"R-1","code1":"A100","code2":"B200","description":"Panel, with comma","sourceFile":"pairs.csv"},)"
        R"({"id":"RULE-2","code1":"C300","code2":"D400","description":null,"sourceFile":"pairs.csv"}],)"
        R"("errors":["Skipped empty/invalid JSON: empty.json"],"skippedFiles":1})");
}

// Each hostile file is skipped with a reason and only good.csv yields a rule. Failures to read
// give "Error parsing …", while content that parses to nothing gives "Skipped empty/invalid …".
TEST_F(RulesLoaderTest, HostileFilesAreSkippedWithTheirReason)
{
    write(QStringLiteral("good.csv"), "A100,B200\n");
    // Nested far deeper than any rule file needs: once as the whole document, once inside a rule.
    write(QStringLiteral("deep.json"), QByteArray(100'000, '[') + QByteArray(100'000, ']'));
    // Sixty-five levels inside the second rule exceed the limit of 64 levels, so the whole file is
    // skipped even though its first rule is valid.
    write(QStringLiteral("deep-value.json"),
        "[{\"code1\":\"A\",\"code2\":\"B\"},{\"code1\":" + QByteArray(65, '[') + QByteArray(65, ']')
            + ",\"code2\":\"B\"}]");
    // Read without end, or blocking the reader for ever, if they were opened.
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath(QStringLiteral("zero.json"))));
    // Larger than the limit (sparse: takes no disk space).
    QFile big(m_dir.filePath(QStringLiteral("big.csv")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over RuleFileReader::kMaxFileBytes, which the expected message gives as 256 MB.
    ASSERT_TRUE(big.resize(RuleFileReader::kMaxFileBytes + 1));
    big.close();

    DebugLog::Capture debug;
    const auto result = load();
    ASSERT_EQ(result.rules.size(), 1u);
    EXPECT_EQ(result.rules[0], rule("RULE-1", "A100", "B200", std::nullopt, "good.csv"));
    EXPECT_EQ(result.skippedFiles, 5);
    QStringList errors = result.errors;
    errors.sort();
    EXPECT_EQ(errors,
        (QStringList {QStringLiteral("Error parsing big.csv: Exception: File is larger than 256 MB"),
            QStringLiteral("Error parsing pipe.csv: Exception: Not a regular file"),
            QStringLiteral("Error parsing zero.json: Exception: Not a regular file"),
            QStringLiteral("Skipped empty/invalid JSON: deep-value.json"),
            QStringLiteral("Skipped empty/invalid JSON: deep.json")}));
    EXPECT_TRUE(debug.contains(QStringLiteral("⚠️ Error parsing JSON file ")
        + m_dir.filePath(QStringLiteral("deep.json")) + QStringLiteral(": Exception: Nested deeper than 64 levels")));
    EXPECT_TRUE(debug.contains(
        QStringLiteral("⚠️ Error parsing rule file ") + fifo + QStringLiteral(": Exception: Not a regular file")));
}

// The blank line after each row and the CRLF endings must not change the result. With 2000 kept
// rows, the last one is RULE-2000 and keeps its quoted comma.
TEST(RuleFileReader, CsvIsReadRowByRowWithTheSameResultAsWholeText)
{
    QByteArray csv = "code1,code2,description,id\n";
    for (int i = 0; i < 2000; ++i)
        csv += "A" + QByteArray::number(i) + ",B" + QByteArray::number(i) + ",\"x, y\"\r\n\n";
    QBuffer buffer(&csv);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    std::vector<Rule> streamed;
    RuleFileReader::readCsv(buffer, QStringLiteral("r.csv"), streamed);
    EXPECT_EQ(streamed, RulesLoader::parseCsvRules(QString::fromUtf8(csv), QStringLiteral("r.csv")));
    ASSERT_EQ(streamed.size(), 2000u);
    EXPECT_EQ(streamed[1999].id, QStringLiteral("RULE-2000"));
    EXPECT_EQ(streamed[1999].description, QStringLiteral("x, y"));

    // Invalid UTF-8 stops the file; what came before stays.
    QByteArray broken = "A1,B1\nA2,B2,caf\xE9\nA3,B3\n";
    QBuffer brokenBuffer(&broken);
    ASSERT_TRUE(brokenBuffer.open(QIODevice::ReadOnly));
    std::vector<Rule> partial;
    EXPECT_THROW(RuleFileReader::readCsv(brokenBuffer, QStringLiteral("b.csv"), partial), AppException);
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(partial[0].code1, QStringLiteral("A1"));
}
