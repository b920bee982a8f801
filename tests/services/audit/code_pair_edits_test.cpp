// Published code-pair edit files: reading the text and the zip as published, the compact table,
// the index kept beside the rules, the bill's modifiers, and the audit's verdicts.
#include "services/audit_test_support.h"

#include "base/debug_log.h"
#include "models/code_pair_edit_table.h"
#include "services/audit/billed_code_reader.h"
#include "services/audit/code_pair_edit_index.h"
#include "services/audit/code_pair_edit_reader.h"
#include "services/audit/rule_files_service.h"
#include "services/audit/rules_loader.h"
#include "support/code_pair_edit_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

using CodePairEditFiles::Row;

// Gives googletest a printer for QString, so failed comparisons of QString values show the text in
// quotes and not raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Packs a code the test knows is valid; dereferencing the optional that packCode returns assumes
// it holds a value, so only well-formed codes may be passed here.
quint32 code(const char *text)
{
    return *CodePairEditTable::packCode(std::string_view(text));
}

// Builds one published row as text columns; by default the edit takes effect on 2020-01-01 and has
// deletion "*", which the reader turns into CodePairEdit::kNoDeletion.
Row row(const char *c1, const char *c2, char indicator, const char *effective = "20200101", const char *deletion = "*",
    const char *rationale = "Invented rationale: second service inside the first")
{
    Row r;
    r.code1 = QString::fromLatin1(c1);
    r.code2 = QString::fromLatin1(c2);
    r.indicator = indicator;
    r.effective = QString::fromLatin1(effective);
    r.deletion = QString::fromLatin1(deletion);
    r.rationale = QString::fromUtf8(rationale);
    return r;
}

// Runs the text reader over bytes held in memory. The copy is needed because QBuffer takes a
// pointer to a non-const QByteArray, and "edits.txt" is the source name the table records.
CodePairEditTable readBytes(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return CodePairEditReader::readText(buffer, QStringLiteral("edits.txt"));
}

// Returns the message of the AppException that read throws, or an empty string when it returns
// normally; exceptions of other types pass through to the test.
QString readError(const std::function<void()> &read)
{
    try {
        read();
    } catch (const AppException &e) {
        return e.message();
    }
    return QString();
}

// Three rows in an order that is not the sorted one, so sorting is tested: "0001U" sorts first,
// the 1996 row gives the earliest effective date, and the third row has a deletion date and its
// own rationale, so the table holds two distinct rationale texts.
const std::vector<Row> kSample {
    row("10021", "36000", '1'),
    row("10021", "76942", '0', "19960101", "*"),
    row("0001U", "J1234", '9', "20230401", "20240101", "Invented rationale: the two services exclude each other"),
};

} // namespace

TEST(CodePairEditTable, CodesPackToNumbersThatSortAsTheirTexts)
{
    // A round trip through packCode and unpackCode gives back the same text for codes of two to
    // six characters, digits, letters or both.
    for (const char *c : {"10021", "76942", "0001U", "J1234", "G0", "ABCDEF", "999999"})
        EXPECT_EQ(CodePairEditTable::unpackCode(code(c)), QString::fromLatin1(c));
    // Packing ignores letter case: "j1234" and "J1234" give the same number.
    EXPECT_EQ(
        CodePairEditTable::packCode(std::string_view("j1234")), CodePairEditTable::packCode(std::string_view("J1234")));
    // The empty string, seven characters, a hyphen with a modifier, an inner space and a non-ASCII
    // letter are all refused; this overload takes a QString, not a string_view.
    for (const char *bad : {"", "1234567", "76942-59", "76 94", "7694é"})
        EXPECT_FALSE(CodePairEditTable::packCode(QString::fromUtf8(bad))) << bad;
    // Packed numbers compare the way the code texts do, so a table sorted by number is also sorted
    // by code text: "0001U" comes before "10021".
    EXPECT_LT(code("10021"), code("10022"));
    EXPECT_LT(code("0001U"), code("10021"));
    // Dates are held as yyyymmdd integers; dateText prints them in ISO form.
    EXPECT_EQ(CodePairEditTable::dateText(20240307), QStringLiteral("2024-03-07"));
}

TEST(CodePairEditReader, ReadsThePublishedLayoutWithCrlfOrLf)
{
    const CodePairEditTable crlf = readBytes(CodePairEditFiles::text(kSample, true));
    const CodePairEditTable lf = readBytes(CodePairEditFiles::text(kSample, false));
    // CRLF and LF line ends must give the same edits and the same rationales.
    EXPECT_EQ(crlf.edits(), lf.edits());
    EXPECT_EQ(crlf.rationales(), lf.rationales());
    ASSERT_EQ(crlf.size(), 3u);
    // Sorted by the codes; the preamble and the wrapped headings are not rows.
    EXPECT_EQ(crlf.edits()[0].code1, code("0001U"));
    // find returns every edit stored for the ordered pair (code1, code2), so its result is checked
    // for size before it is indexed.
    const auto pair = crlf.find(code("10021"), code("76942"));
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].indicator, 0);
    EXPECT_EQ(pair[0].effective, 19960101u);
    EXPECT_EQ(pair[0].deletion, CodePairEdit::kNoDeletion);
    EXPECT_EQ(crlf.rationale(pair[0]), QStringLiteral("Invented rationale: second service inside the first"));
    const auto deleted = crlf.find(code("0001U"), code("J1234"));
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].deletion, 20240101u);
    EXPECT_EQ(deleted[0].indicator, 9);
    // Column order matters: the reverse pair is another edit.
    EXPECT_TRUE(crlf.find(code("76942"), code("10021")).empty());
    // The effective range covers all rows: 1996-01-01 from the second sample row and 2023-04-01
    // from the third, even though the third has a deletion date.
    EXPECT_EQ(crlf.firstEffective(), 19960101u);
    EXPECT_EQ(crlf.lastEffective(), 20230401u);
    // The first two rows share one rationale text and the third has its own, so there are two
    // entries.
    EXPECT_EQ(crlf.rationales().size(), 2);
}

TEST(CodePairEditReader, DamagedRowsAreCountedThenTheFileIsRefused)
{
    const QByteArray good = CodePairEditFiles::text(kSample);
    QByteArray someBad = good;
    // Exactly kMaxBadRows damaged rows, each with a four-digit second code and a seven-digit date,
    // are tolerated: they are passed over and the three good rows remain.
    for (int i = 0; i < CodePairEditReader::kMaxBadRows; ++i)
        someBad += "10021\t7694\t\t2020013\t*\t0\tcut short\r\n";
    EXPECT_EQ(readBytes(someBad).size(), 3u);

    // One more bad row, this time with indicator 7, goes past the limit. The whole file is
    // refused, and the message names the line of that last row.
    QByteArray tooMany = someBad + "10021\t76942\t\t20200101\t*\t7\tindicator out of range\r\n";
    const QString error = readError([&] { readBytes(tooMany); });
    EXPECT_TRUE(error.contains(QStringLiteral("line 20: the modifier indicator is not 0, 1 or 9")))
        << error.toStdString();

    // A file without any row is not an edit file at all.
    EXPECT_THROW(readBytes(CodePairEditFiles::preamble("\r\n")), CodePairEditReader::NotEdits);
    // A CSV with a header and one row has no rows in the tab-separated edit layout, so it is taken
    // as not an edit file rather than as a damaged one.
    EXPECT_THROW(readBytes("code1,code2\nA100,B200\n"), CodePairEditReader::NotEdits);
    // A line that never ends is refused without being buffered whole.
    EXPECT_FALSE(readError([&] { readBytes(good + QByteArray(200'000, 'x')); }).isEmpty());
}

TEST(CodePairEditReader, ReadsTheZipDirectlyPassingOverOtherMembers)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("edits.zip"));
    // The archive holds a read-me, a spreadsheet member of filler bytes and the text member, whose
    // name contains a space; readFile must pick out the text member and read it.
    CodePairEditFiles::writeZip(zip,
        {{QStringLiteral("README.txt"), "Invented read-me.\r\nNothing to read here.\r\n"},
            {QStringLiteral("edits.xlsx"), QByteArray(4096, '\x07')},
            {QStringLiteral("edits v1.txt"), CodePairEditFiles::text(kSample)}});
    const CodePairEditTable table = CodePairEditReader::readFile(zip);
    EXPECT_EQ(table.size(), 3u);
    // The table records the archive's file name, not its full path or the name of the member
    // inside it.
    EXPECT_EQ(table.sourceFile(), QStringLiteral("edits.zip"));
    EXPECT_EQ(table.edits(), readBytes(CodePairEditFiles::text(kSample)).edits());

    const QString noEdits = dir.filePath(QStringLiteral("readme-only.zip"));
    CodePairEditFiles::writeZip(noEdits, {{QStringLiteral("README.txt"), "Invented read-me.\n"}});
    // An archive with no edit member gives NotEdits, the same exception as a text file without
    // rows.
    EXPECT_THROW(CodePairEditReader::readFile(noEdits), CodePairEditReader::NotEdits);

    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Cut short, and one byte of the compressed rows changed (the CRC no longer matches).
    EXPECT_FALSE(readError([&] {
        CodePairEditReader::readZipBytes(bytes.left(bytes.size() / 2), QStringLiteral("a.zip"));
    }).isEmpty());
    QByteArray flipped = bytes;
    // The first occurrence of the member name lies in its local header; 12 is the length of "edits
    // v1.txt", so the flipped byte is 40 bytes past the name, inside the member's data.
    const qsizetype at = flipped.indexOf("edits v1.txt") + 12 + 40;
    flipped[at] = char(flipped[at] ^ 0x55);
    EXPECT_FALSE(readError([&] { CodePairEditReader::readZipBytes(flipped, QStringLiteral("a.zip")); }).isEmpty());
    EXPECT_FALSE(readError([&] {
        // A local-header signature followed by junk must fail like any other unreadable archive.
        CodePairEditReader::readZipBytes("PK\x03\x04 not really", QStringLiteral("a.zip"));
    }).isEmpty());
}

TEST(CodePairEditIndex, UsedOnlyWhileCurrentAndIntact)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("edits.txt"));
    CodePairEditFiles::writeFile(source, CodePairEditFiles::text(kSample));
    // No index has been saved yet, so load gives an empty optional.
    EXPECT_FALSE(CodePairEditIndex::load(source));
    const CodePairEditTable parsed = CodePairEditReader::readFile(source);
    CodePairEditIndex::save(source, parsed);
    const auto indexed = CodePairEditIndex::load(source);
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->edits(), parsed.edits());
    EXPECT_EQ(indexed->rationales(), parsed.rationales());
    // Like the zip reader, the index keeps only the source's file name.
    EXPECT_EQ(indexed->sourceFile(), QStringLiteral("edits.txt"));

    const QString index = CodePairEditIndex::indexPath(source);
    QFile f(index);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // Overwrites the saved index with the given bytes and reports whether load then refuses it;
    // the source file itself is not changed.
    const auto damagedWith = [&](QByteArray bytes) {
        CodePairEditFiles::writeFile(index, bytes);
        return !CodePairEditIndex::load(source).has_value();
    };
    QByteArray flipped = good;
    flipped[70] = char(flipped[70] ^ 1); // inside the edits: the checksum no longer holds
    EXPECT_TRUE(damagedWith(flipped));
    // Losing the last byte or gaining one extra byte both make the index unusable.
    EXPECT_TRUE(damagedWith(good.left(good.size() - 1)));
    EXPECT_TRUE(damagedWith(good + 'x'));
    QByteArray magic = good;
    magic[0] = 'X';
    EXPECT_TRUE(damagedWith(magic));
    QByteArray version = good;
    // The test takes byte 8 to hold the index's format version; an unknown version is refused like
    // damage.
    version[8] = 2;
    EXPECT_TRUE(damagedWith(version));
    // Writing the original bytes back makes load work again, so each refusal came from the bytes
    // written, not from an earlier failure being remembered.
    EXPECT_FALSE(damagedWith(good));

    // The source changed: same index, stale now.
    CodePairEditFiles::writeFile(source, CodePairEditFiles::text({kSample[0]}));
    // The index bytes are untouched, but the source now holds one row, so load treats the index as
    // stale.
    EXPECT_FALSE(CodePairEditIndex::load(source));
}

TEST(CodePairEditIndex, TheLoaderRebuildsAMissingOrDamagedIndex)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("edits.zip"));
    CodePairEditFiles::writeZip(source, {{QStringLiteral("edits.txt"), CodePairEditFiles::text(kSample)}});
    // The first load through RulesLoader writes the index next to the source.
    const auto first = RulesLoader::loadCodePairEdits(source);
    ASSERT_TRUE(QFileInfo::exists(CodePairEditIndex::indexPath(source)));
    CodePairEditFiles::writeFile(CodePairEditIndex::indexPath(source), "TWPAIRS garbage");
    // The garbage index is passed over; the edits are read from the zip again and match the first
    // load.
    const auto second = RulesLoader::loadCodePairEdits(source);
    EXPECT_EQ(second->edits(), first->edits());
    EXPECT_TRUE(CodePairEditIndex::load(source)) << "rewritten after the damaged one was passed over";
    // The index folder is not read as rules.
    const auto loaded = RulesLoader::forDirectory(dir.path()).loadRulesWithErrorsSync();
    EXPECT_EQ(loaded.files.size(), 1u);
}

TEST(BilledCodeReader, ReadsModifiersFromTheCodesTextAndTheBillsText)
{
    struct Case {
        const char *name;
        std::optional<QString> codes;
        std::optional<QString> raw;
        // Each expected entry pairs a code with its modifiers, in the order the codes appear in
        // the codes text.
        std::vector<std::pair<QString, QStringList>> expected;
    };
    const QString a = QStringLiteral("76942");
    const QString b = QStringLiteral("10021");
    // Modifiers follow a code after a hyphen or a space and are upper-cased. In the bill's text, a
    // modifier must be on the same line as its code, and amounts or plain numbers are not
    // modifiers. A code listed twice gives one entry holding the modifiers of both.
    const std::vector<Case> cases {
        {"bare codes", QStringLiteral("76942, 10021"), std::nullopt, {{a, {}}, {b, {}}}},
        {"hyphen", QStringLiteral("76942-59, 10021"), std::nullopt, {{a, {QStringLiteral("59")}}, {b, {}}}},
        {"space and two", QStringLiteral("76942 59 rt,10021"), std::nullopt,
            {{a, {QStringLiteral("59"), QStringLiteral("RT")}}, {b, {}}}},
        {"from the text", QStringLiteral("76942, 10021"),
            QStringLiteral("Line 1  76942-XS  Guidance  $120.00\n10021 LT"),
            {{a, {QStringLiteral("XS")}}, {b, {QStringLiteral("LT")}}}},
        {"an amount is no modifier", QStringLiteral("76942, 10021"), QStringLiteral("76942 59.00\n10021 1 unit"),
            {{a, {}}, {b, {}}}},
        {"modifier on the next line is not the code's", QStringLiteral("76942"), QStringLiteral("76942\n59 visits"),
            {{a, {}}}},
        {"a code listed twice keeps both modifiers", QStringLiteral("76942-59, 76942-RT"), std::nullopt,
            {{a, {QStringLiteral("59"), QStringLiteral("RT")}}}},
    };
    for (const Case &c : cases) {
        const auto read = BilledCodeReader::read(c.codes, c.raw);
        std::vector<std::pair<QString, QStringList>> got;
        for (const BilledCode &bc : read)
            got.emplace_back(bc.code, bc.modifiers);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // Modifiers that mark a distinct service; the audit cases below show that one of these on
    // either code of an indicator-1 pair keeps the pair from being flagged.
    for (const char *m : {"59", "XE", "XS", "XP", "XU", "LT", "RT", "F1", "F9", "FA", "T1", "T9", "TA", "E1", "E4"})
        EXPECT_TRUE(BilledCodeReader::isDistinctServiceModifier(QString::fromLatin1(m))) << m;
    // Codes that look like modifiers but do not mark a distinct service, such as 25, which the
    // audit still flags.
    for (const char *m : {"25", "26", "TC", "E5", "F0", "91"})
        EXPECT_FALSE(BilledCodeReader::isDistinctServiceModifier(QString::fromLatin1(m))) << m;
}

namespace {

class CodePairAuditTest : public AuditFixture {
protected:
    // Inserts a bill straight into the store with CPT codes and returns its id. The counter
    // m_files gives each bill its own source path.
    qint64 addBill(const QString &date, const QString &codes, const std::optional<QString> &raw = std::nullopt)
    {
        const QString path = QStringLiteral("/vault/bill-%1.pdf").arg(++m_files);
        return TestDatabase::await(db().run([=](SqlConnection &c) {
            BillsLocalCompanion r;
            r.visitDateFull = date;
            r.codes = codes;
            r.codeType = QStringLiteral("CPT");
            r.rawText = raw;
            r.sourcePath = path;
            return Tables::insertBill(c, r);
        }));
    }
};

} // namespace

TEST_F(CodePairAuditTest, IndicatorDateWindowAndModifierCasesThroughImportAndAudit)
{
    QTemporaryDir downloads;
    // Builds a downloaded zip with one edit for each indicator (0, 1, 9) and a fourth edit that is
    // in force only during 2022.
    const QString zip = downloads.filePath(QStringLiteral("invented-ptp-edits.zip"));
    CodePairEditFiles::writeZip(zip,
        {{QStringLiteral("README.txt"), "Invented read-me.\r\n"},
            {QStringLiteral("invented-ptp-edits.txt"),
                CodePairEditFiles::text({row("20001", "20002", '0', "20200101", "*", "Invented: never together"),
                    row("20003", "20004", '1', "20200101", "*", "Invented: distinct only"), row("20005", "20006", '9'),
                    row("20007", "20008", '0', "20220101", "20230101", "Invented: deleted in 2023")})}});
    // Adding the zip through RuleFilesService puts it in the vault's rules folder, where runAudit
    // later loads it.
    const RuleFileInfo added = RuleFilesService(vault()).addFile(zip);
    EXPECT_EQ(added.rows, 4);
    EXPECT_EQ(added.kind, QStringLiteral("Code-pair edits"));

    struct Case {
        const char *name;
        QString date;
        QString codes;
        std::optional<QString> raw;
        bool flagged;
    };
    // The cases cover these rules. Indicator 0 always flags. Indicator 1 flags unless a
    // distinct-service modifier is on either code, in the codes or in the bill's text. Indicator 9
    // never flags. The order of the codes on the bill does not matter. An edit applies from its
    // effective date, inclusive, up to its deletion date, exclusive. With no readable visit date,
    // only edits without a deletion date apply.
    const std::vector<Case> cases {
        {"indicator 0 flags", QStringLiteral("2024-05-01"), QStringLiteral("20001, 20002"), std::nullopt, true},
        {"indicator 0 flags even with 59", QStringLiteral("2024-05-01"), QStringLiteral("20001-59, 20002"),
            std::nullopt, true},
        {"codes in the other order on the bill", QStringLiteral("2024-05-01"), QStringLiteral("20002, 20001"),
            std::nullopt, true},
        {"indicator 1 without a modifier flags", QStringLiteral("2024-05-01"), QStringLiteral("20003, 20004"),
            std::nullopt, true},
        {"indicator 1 with 59 on column 1", QStringLiteral("2024-05-01"), QStringLiteral("20003-59, 20004"),
            std::nullopt, false},
        {"indicator 1 with RT on column 2", QStringLiteral("2024-05-01"), QStringLiteral("20003, 20004 RT"),
            std::nullopt, false},
        {"indicator 1 with XS in the bill's text", QStringLiteral("2024-05-01"), QStringLiteral("20003, 20004"),
            QStringLiteral("20003 XS  Invented service\n20004  Invented service"), false},
        {"indicator 1 with 25 (not a distinct service)", QStringLiteral("2024-05-01"),
            QStringLiteral("20003-25, 20004"), std::nullopt, true},
        {"indicator 1 with an amount after the code", QStringLiteral("2024-05-01"), QStringLiteral("20003, 20004"),
            QStringLiteral("20003 59.00\n20004 12.00"), true},
        {"indicator 9 never flags", QStringLiteral("2024-05-01"), QStringLiteral("20005, 20006"), std::nullopt, false},
        {"before the effective date", QStringLiteral("2021-12-31"), QStringLiteral("20007, 20008"), std::nullopt,
            false},
        {"on the effective date", QStringLiteral("2022-01-01"), QStringLiteral("20007, 20008"), std::nullopt, true},
        {"the day before the deletion date", QStringLiteral("2022-12-31"), QStringLiteral("20007, 20008"), std::nullopt,
            true},
        {"on the deletion date", QStringLiteral("2023-01-01"), QStringLiteral("20007, 20008"), std::nullopt, false},
        {"no readable date: edit without deletion", QStringLiteral("unknown"), QStringLiteral("20001, 20002"),
            std::nullopt, true},
        {"no readable date: deleted edit", QStringLiteral("unknown"), QStringLiteral("20007, 20008"), std::nullopt,
            false},
        {"only one code of the pair", QStringLiteral("2024-05-01"), QStringLiteral("20001, 20004"), std::nullopt,
            false},
    };
    // Maps each bill id to its case; std::map keeps the ids in ascending order.
    std::map<qint64, const Case *> byBill;
    for (const Case &c : cases)
        byBill[addBill(c.date, c.codes, c.raw)] = &c;

    ASSERT_EQ(runAudit(), std::nullopt);
    std::map<qint64, nlohmann::ordered_json> flagged;
    // Keeps the parsed details of each unbundling flag, keyed by bill, so each case can be checked
    // for whether its bill was flagged.
    for (const FlagsLocalData &f : flagsOfType(QStringLiteral("UNBUNDLING_SUSPECT")))
        flagged[f.billId] = nlohmann::ordered_json::parse(f.detailsJson.value_or(QString()).toStdString());
    for (const auto &[bill, c] : byBill)
        EXPECT_EQ(flagged.count(bill) == 1, c->flagged) << c->name;
    // Each of the four edits counts as one rule in the audit's load message.
    EXPECT_TRUE(messages().contains(QStringLiteral("📋 Loaded 4 rules from _Rules directory")));

    // The lowest bill id, which the test takes to be the first case added: an indicator-0 pair
    // with no modifiers.
    const nlohmann::ordered_json &first = flagged.at(byBill.begin()->first);
    // ordered_json keeps key order, so the whole dump is compared. ruleId joins the two codes with
    // "/", ruleSource is the zip's name, and a missing deletion date is null.
    EXPECT_EQ(first.dump(),
        R"({"reason":"Unbundling rule violation detected","ruleId":"20001/20002","code1":"20001","code2":"20002",)"
        R"("description":"Invented: never together","ruleSource":"invented-ptp-edits.zip",)"
        R"("billCodes":["20001","20002"],"billCodeType":"CPT","modifierIndicator":0,)"
        R"("indicatorMeaning":"Never billed together on the same date, not even with a modifier",)"
        R"("effectiveDate":"2020-01-01","deletionDate":null,"billModifiers":[]})");
}

TEST_F(CodePairAuditTest, FilesThatAreNotRulesOrDamagedAreNamedAndSkipped)
{
    // Each file here, except good.txt and mine.csv, is a kind of file the loader must pass over;
    // writeRuleFile and rulesDir write into the folder the audit reads.
    writeRuleFile(QStringLiteral("notes.txt"), "Call the billing office on Monday.\n");
    writeRuleFile(QStringLiteral("not-a-zip.zip"), "just text");
    writeRuleFile(QStringLiteral("good.txt"), CodePairEditFiles::text(kSample, false));
    QByteArray damaged = CodePairEditFiles::text(kSample);
    for (int i = 0; i <= CodePairEditReader::kMaxBadRows; ++i)
        damaged += "10021\t\t\t\t\t\t\r\n";
    writeRuleFile(QStringLiteral("damaged.txt"), damaged);
    CodePairEditFiles::writeZip(QDir(rulesDir()).filePath(QStringLiteral("readme-only.zip")),
        {{QStringLiteral("README.txt"), "Invented read-me.\n"}});
    writeRuleFile(QStringLiteral("mine.csv"), "A100,B200\n");

    DebugLog::Capture debug;
    const auto loaded = RulesLoader::forDirectory(rulesDir()).loadRulesWithErrorsSync();
    std::map<QString, RuleFileInfo> files;
    for (const RuleFileInfo &f : loaded.files)
        files[f.name] = f;
    // A text file that is not an edit file is left out of the list entirely, unlike the damaged
    // files, which are listed with an error.
    EXPECT_EQ(files.count(QStringLiteral("notes.txt")), 0u) << "a text file that is no edit file is not a rule file";
    EXPECT_EQ(files.at(QStringLiteral("good.txt")).rows, 3);
    EXPECT_EQ(files.at(QStringLiteral("good.txt")).error, QString());
    EXPECT_EQ(files.at(QStringLiteral("mine.csv")).kind, QStringLiteral("CSV rules"));
    EXPECT_TRUE(
        files.at(QStringLiteral("not-a-zip.zip"))
            .error.startsWith(QStringLiteral("Error parsing not-a-zip.zip: Exception: Not a readable zip archive")));
    EXPECT_TRUE(files.at(QStringLiteral("damaged.txt")).error.contains(QStringLiteral("line 20")))
        << files.at(QStringLiteral("damaged.txt")).error.toStdString();
    EXPECT_EQ(files.at(QStringLiteral("readme-only.zip")).error,
        QStringLiteral("Skipped archive without code-pair edits: readme-only.zip"));
    // The three skipped files are not-a-zip.zip, damaged.txt and readme-only.zip; notes.txt is not
    // counted as one.
    EXPECT_EQ(loaded.skippedFiles, 3);
    EXPECT_EQ(loaded.errors.size(), 3);
    // Four rules: the three edits of good.txt and the one CSV row of mine.csv.
    EXPECT_EQ(loaded.ruleCount(), 4);

    ASSERT_EQ(runAudit(), std::nullopt);
    EXPECT_TRUE(messages().contains(QStringLiteral("⚠️ Skipped 3 invalid rule file(s)")));
}

TEST(RuleFilesService, AddsRuleFilesAndRefusesTheRest)
{
    QTemporaryDir rules;
    QTemporaryDir downloads;
    // The service works on the given folder; addFile copies a file into it and describe formats
    // the result for display.
    const RuleFilesService service = RuleFilesService::forDirectory(rules.path());
    const QString txt = downloads.filePath(QStringLiteral("edits.txt"));
    CodePairEditFiles::writeFile(txt, CodePairEditFiles::text(kSample));
    const RuleFileInfo info = service.addFile(txt);
    EXPECT_EQ(RuleFilesService::describe(info),
        QStringLiteral("Code-pair edits · 3 rows · effective 1996-01-01 to 2023-04-01"));
    EXPECT_TRUE(QFileInfo::exists(rules.filePath(QStringLiteral("edits.txt"))));
    EXPECT_TRUE(CodePairEditIndex::load(rules.filePath(QStringLiteral("edits.txt")))) << "indexed when added";

    const QString notes = downloads.filePath(QStringLiteral("notes.txt"));
    CodePairEditFiles::writeFile(notes, "Nothing here.\n");
    const QString pdf = downloads.filePath(QStringLiteral("bill.pdf"));
    CodePairEditFiles::writeFile(pdf, "%PDF-1.4");
    const QString emptyCsv = downloads.filePath(QStringLiteral("empty.csv"));
    CodePairEditFiles::writeFile(emptyCsv, "code1,code2\n");
    // Each refusal comes with its exact message: a name already in the folder, a text file that is
    // not an edit file, an extension not accepted, and a CSV with only a header.
    const std::vector<std::pair<QString, QString>> refused {
        {txt, QStringLiteral("A file named edits.txt is already in the rules folder")},
        {notes, QStringLiteral("notes.txt is not a code-pair edit file")},
        {pdf, QStringLiteral("bill.pdf is not a rule file (rule files end in .csv, .json, .txt or .zip)")},
        {emptyCsv, QStringLiteral("No rules found in empty.csv")},
    };
    for (const auto &[path, message] : refused)
        EXPECT_EQ(readError([&] { service.addFile(path); }), message);
    // After the refusals the folder holds only the first file, so a refused file leaves nothing
    // behind.
    EXPECT_EQ(QDir(rules.path()).entryList(QDir::Files), QStringList {QStringLiteral("edits.txt")})
        << "refused files are not kept";

    // Removing a file deletes both the file and its index.
    service.removeFile(QStringLiteral("edits.txt"));
    EXPECT_FALSE(QFileInfo::exists(rules.filePath(QStringLiteral("edits.txt"))));
    EXPECT_FALSE(QFileInfo::exists(CodePairEditIndex::indexPath(rules.filePath(QStringLiteral("edits.txt")))));
    // A name that leads out of the rules folder is refused with an error.
    EXPECT_FALSE(readError([&] { service.removeFile(QStringLiteral("../outside.txt")); }).isEmpty());
}

TEST(RulesCommand, ListsTheFilesAndAddsOne)
{
    QTemporaryDir rules;
    QTemporaryDir downloads;
    const QString zip = downloads.filePath(QStringLiteral("edits.zip"));
    CodePairEditFiles::writeZip(zip, {{QStringLiteral("edits.txt"), CodePairEditFiles::text(kSample)}});
    // Runs the CLI's rules command on the temporary folder with extra arguments and returns its
    // exit code, stdout and stderr. Stdin is the null device, so the command finds no input and
    // cannot wait on the test's own stdin.
    const auto cli = [&](QStringList args) {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TALLYWICK_CLI_PATH),
            QStringList {QStringLiteral("rules"), QStringLiteral("--dir"), rules.path()} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::tuple(
            p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()));
    };
    auto [code, out, err] = cli({QStringLiteral("add"), zip});
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("Added edits.zip: Code-pair edits · 3 rows · effective 1996-01-01 to 2023-04-01\n"));
    // Adding the same zip a second time fails with exit code 1 and an explanation on stderr.
    std::tie(code, out, err) = cli({QStringLiteral("add"), zip});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, QStringLiteral("A file named edits.zip is already in the rules folder; nothing was added.\n"));

    // With no further arguments, the command prints the folder's files and rules as JSON on
    // stdout.
    std::tie(code, out, err) = cli({});
    EXPECT_EQ(code, 0) << err.toStdString();
    const auto json = nlohmann::ordered_json::parse(out.toStdString());
    EXPECT_EQ(json["files"].dump(),
        R"([{"name":"edits.zip","kind":"Code-pair edits","rows":3,"firstEffective":"1996-01-01",)"
        R"("lastEffective":"2023-04-01","error":null}])");
    // The edit file is described in files, but its pairs are not listed as rules.
    EXPECT_EQ(json["rules"].size(), 0u) << "edits are described, not listed pair by pair";
}
