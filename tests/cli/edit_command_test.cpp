// Runs the real tallywick-cli binary: `edit` corrects what `show` prints, and an interactive
// single-file `import` that the user cancels stores nothing. The tool keys its database through
// the system's credential store, so these tests need a desktop session (scripts/test provides a
// private keyring).
#include "../services/ocr_documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

// Lets googletest print QString values as quoted text in failure messages, for instance when two
// QStringList values differ.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Json = nlohmann::ordered_json;

// Unlike the run in the usage test, exitCode here is taken without checking how the process ended.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// Gives each test its own empty vault and document folder, and skips when there is no session bus
// for the credential store.
class CliFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
        ASSERT_TRUE(vault.isValid() && docs.isValid());
    }

    // Every run goes through --vault with this test's vault and may take up to three minutes,
    // since imports include text recognition.
    CliRun run(const QStringList &args)
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TALLYWICK_CLI_PATH), QStringList {QStringLiteral("--vault"), vault.path()} + args);
        EXPECT_TRUE(p.waitForFinished(180000));
        return CliRun {
            p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Parsing with exceptions off turns unreadable output into a discarded value, so a comparison
    // fails instead of the test throwing.
    Json show(const QString &id)
    {
        const CliRun r = run({QStringLiteral("show"), id});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return Json::parse(r.out.toStdString(), nullptr, false);
    }
    Json list()
    {
        const CliRun r = run({QStringLiteral("list")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return Json::parse(r.out.toStdString(), nullptr, false);
    }
    // Draws the given lines as text into a PNG in the document folder and returns its path.
    QString png(const QString &name, const QStringList &lines)
    {
        const QString path = docs.filePath(name);
        EXPECT_TRUE(ocr_documents::writeTextPng(path, lines));
        return path;
    }

    QTemporaryDir vault;
    QTemporaryDir docs;
};

// ---- edit ---------------------------------------------------------------------------------------

class EditCommandTest : public CliFixture {
protected:
    // After the base SetUp, IsSkipped is checked, because GTEST_SKIP only left the base function.
    // Then one scan is imported without questions (--yes), exactly one document must be listed,
    // and its id is kept for the edits.
    void SetUp() override
    {
        CliFixture::SetUp();
        if (IsSkipped())
            return;
        const QString scan = png(QStringLiteral("scan.png"),
            {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/15/2024"),
                QStringLiteral("Office visit 99213"), QStringLiteral("Amount Due $185.00")});
        const CliRun imported = run({QStringLiteral("import"), QStringLiteral("--yes"), scan});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        const Json items = list();
        ASSERT_EQ(items.size(), 1u);
        id = QString::fromStdString(items[0]["id"].get<std::string>());
    }
    QString id;
};

// One accepted edit: the FIELD=VALUE arguments, the values show must report, and the fields that
// must be marked as set by the user.
struct GoodEdit {
    const char *name;
    QStringList assignments;
    /// The `show` keys (top level or in "fields") and the values they must hold afterwards.
    std::vector<std::pair<std::string, Json>> expected;
    // Compared as an ordered list with show's userFields, so SeveralAtOnce expects the four names
    // sorted.
    QStringList userFields;
};

class EditCommandGoodTest : public EditCommandTest, public ::testing::WithParamInterface<GoodEdit> { };

TEST_P(EditCommandGoodTest, StoresTheValueAndMarksItAsTheUsers)
{
    const GoodEdit c = GetParam();
    const CliRun r = run(QStringList {QStringLiteral("edit"), id} + c.assignments);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Corrected "))) << r.out.toStdString();
    // Takes the first word after " of document " and drops its dot, so "... of document 7." gives
    // "7". Without that phrase, newId is empty and the original id is shown.
    const QString newId = r.out.section(QStringLiteral(" of document "), 1)
                              .section(QLatin1Char(' '), 0, 0)
                              .remove(QLatin1Char('.'))
                              .trimmed();
    const Json doc = show(newId.isEmpty() ? id : newId);
    for (const auto &[key, value] : c.expected) {
        // A key is read from the top level if present, else from "fields"; a key found in neither
        // counts as null, which is what ClearedAmountDue expects.
        const Json &holder = doc.contains(key) ? doc : doc.at("fields");
        EXPECT_EQ(holder.contains(key) ? holder.at(key) : Json(nullptr), value) << key << " in " << doc.dump(2);
    }
    QStringList marked;
    for (const Json &name : doc.at("userFields"))
        marked << QString::fromStdString(name.get<std::string>());
    EXPECT_EQ(marked, c.userFields);
}

// Worked cases: "1,234.50" becomes 123450 cents and "$80" becomes 8000; "cpt" is stored as "CPT";
// the codes list comes back comma-separated; a new service date also moves detectedDate to
// midnight of that day; changing kind keeps the recognised provider.
INSTANTIATE_TEST_SUITE_P(Values, EditCommandGoodTest,
    ::testing::Values(GoodEdit {"Amount", {QStringLiteral("amountCents=1,234.50")}, {{"amountCents", 123450}},
                          {QStringLiteral("amountCents")}},
        GoodEdit {"AmountAliasAndDollarSign", {QStringLiteral("amount=$80")}, {{"amountCents", 8000}},
            {QStringLiteral("amountCents")}},
        GoodEdit {"ClearedAmountDue", {QStringLiteral("amountDueCents=")}, {{"amountDueCents", nullptr}},
            {QStringLiteral("amountDueCents")}},
        GoodEdit {"ServiceDateMovesTheDocument", {QStringLiteral("serviceDate=2024-02-01")},
            {{"serviceDate", "2024-02-01"}, {"detectedDate", "2024-02-01T00:00:00.000"}},
            {QStringLiteral("serviceDate")}},
        GoodEdit {"SeveralAtOnce",
            {QStringLiteral("provider=Corrected Clinic"), QStringLiteral("codes=80053 80048"),
                QStringLiteral("codeType=cpt"), QStringLiteral("description=Lab panels")},
            {{"provider", "Corrected Clinic"}, {"codes", "80053, 80048"}, {"codeType", "CPT"},
                {"description", "Lab panels"}},
            {QStringLiteral("codeType"), QStringLiteral("codes"), QStringLiteral("description"),
                QStringLiteral("provider")}},
        GoodEdit {"Kind", {QStringLiteral("kind=eob")}, {{"kind", "eob"}, {"provider", "Harbor View Clinic"}},
            {QStringLiteral("kind")}}),
    [](const ::testing::TestParamInfo<GoodEdit> &info) { return std::string(info.param.name); });

// One refused edit; exitCode is 1 for a value that fails its check and 2 for a malformed command
// line.
struct BadEdit {
    const char *name;
    QStringList assignments;
    int exitCode;
    const char *reason; // a piece of what standard error says
};

class EditCommandBadTest : public EditCommandTest, public ::testing::WithParamInterface<BadEdit> { };

// The document is read before and after, and the two JSON values must be equal, so any partial
// write fails the test.
TEST_P(EditCommandBadTest, RefusesWithTheReasonAndChangesNothing)
{
    const BadEdit c = GetParam();
    const Json before = show(id);
    const CliRun r = run(QStringList {QStringLiteral("edit"), id} + c.assignments);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(show(id), before) << "nothing changed";
}

// OneBadAmongGood checks that the valid provider is not stored when a later amount is refused.
INSTANTIATE_TEST_SUITE_P(Values, EditCommandBadTest,
    ::testing::Values(BadEdit {"AmountInWords", {QStringLiteral("amountCents=ten")}, 1, "is not an amount in dollars"},
        BadEdit {"ThreeDecimals", {QStringLiteral("amountDueCents=1.234")}, 1, "is not an amount in dollars"},
        BadEdit {"AmericanDate", {QStringLiteral("serviceDate=03/15/2024")}, 1, "YYYY-MM-DD"},
        BadEdit {"ImpossibleDate", {QStringLiteral("serviceDate=2024-02-30")}, 1, "YYYY-MM-DD"},
        BadEdit {"NoDate", {QStringLiteral("serviceDate=")}, 1, "always has a service date"},
        BadEdit {"BadKind", {QStringLiteral("kind=receipt")}, 1, "bill or eob"},
        BadEdit {"BadCode", {QStringLiteral("codes=99213 $40")}, 1, "is not a procedure code"},
        BadEdit {"BadCodeType", {QStringLiteral("codeType=ICD10")}, 1, "CPT, HCPCS, DRG or OTHER"},
        // One bad value among good ones: none of them is stored.
        BadEdit {"OneBadAmongGood", {QStringLiteral("provider=Changed"), QStringLiteral("amountCents=x")}, 1,
            "Nothing was changed"},
        BadEdit {"UnknownField", {QStringLiteral("payer=Acme")}, 2, "unknown field 'payer'"},
        BadEdit {"NotAnAssignment", {QStringLiteral("provider")}, 2, "is not FIELD=VALUE"},
        BadEdit {"NothingToChange", {}, 2, "at least one FIELD=VALUE"}),
    [](const ::testing::TestParamInfo<BadEdit> &info) { return std::string(info.param.name); });

// An id with no document must fail with 1. The edit help must name every field and the accepted
// formats, and the top-level help must list edit with its usage.
TEST_F(EditCommandTest, UnknownIdFailsAndHelpListsTheFields)
{
    const CliRun unknown = run({QStringLiteral("edit"), QStringLiteral("9999"), QStringLiteral("provider=X")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("No document with id 9999"))) << unknown.err.toStdString();

    const CliRun help = run({QStringLiteral("edit"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *field : {"kind", "serviceDate", "provider", "amountCents", "amountDueCents", "codeType", "codes",
             "description", "YYYY-MM-DD", "dollars"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(field))) << field << "\n" << help.out.toStdString();
    const CliRun top = run({QStringLiteral("--help")});
    EXPECT_TRUE(top.out.contains(QStringLiteral("\n  edit ID FIELD=VALUE..."))) << top.out.toStdString();
}

// ---- import on a terminal: c and Ctrl-D add nothing ---------------------------------------------

/// Runs the tool with a terminal as its standard input and types `input` into it.
CliRun runOnTerminal(const QStringList &args, const QByteArray &input)
{
    // If no pseudo terminal can be opened, the default CliRun with exit code -1 is returned and
    // the caller's checks fail.
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    QProcess p;
    // Runs in the child between fork and exec, making the terminal's slave side its standard
    // input; standard output stays a pipe to QProcess.
    p.setChildProcessModifier([slave] { ::dup2(slave, STDIN_FILENO); });
    p.start(QStringLiteral(TALLYWICK_CLI_PATH), args);
    ::close(slave);
    // The terminal holds the answer until the tool reads its first question.
    EXPECT_EQ(::write(master, input.constData(), size_t(input.size())), ssize_t(input.size()));
    // The terminal echoes what was typed; reading it keeps its buffer from filling.
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    QElapsedTimer clock;
    clock.start();
    // Waits in 100 ms steps for up to three minutes, and drains the non-blocking master after each
    // step so the echo never fills the terminal's buffer and blocks the tool.
    while (!p.waitForFinished(100) && clock.elapsed() < 180000) {
        char sink[256];
        while (::read(master, sink, sizeof sink) > 0) { }
    }
    ::close(master);
    return CliRun {
        p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// One way to cancel the interactive import: the bytes typed and the text standard output must end
// with.
struct CancelAnswer {
    const char *name;
    QByteArray typed;
    /// How standard output ends (what is typed is echoed by the terminal, not printed).
    const char *ending;
};

class ImportCancelTest : public CliFixture, public ::testing::WithParamInterface<CancelAnswer> { };

// The scan's date 03/15/2024 decides the folder 2024-03-15 that must stay empty after a cancel. A
// cancelled run must exit 1 after asking its first question, and no document may be listed.
TEST_P(ImportCancelTest, AddsNothingSaysNotAddedAndFails)
{
    const QString scan = png(QStringLiteral("scan.png"),
        {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/15/2024"),
            QStringLiteral("Amount Due $185.00")});
    const QStringList args {QStringLiteral("--vault"), vault.path(), QStringLiteral("import"), scan};
    const CliRun r = runOnTerminal(args, GetParam().typed);
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Document type (bill/eob)")))
        << "the questions were asked: " << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QString::fromUtf8(GetParam().ending))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("saved successfully"))) << r.out.toStdString();
    EXPECT_EQ(list().size(), 0u);
    EXPECT_TRUE(QDir(vault.path() + QStringLiteral("/_BillingDocs/2024-03-15")).entryList(QDir::Files).isEmpty());

    // Typing the answers through stores the file under its own name.
    const CliRun kept = runOnTerminal(args, QByteArray("\n\n\n\n\n"));
    // Five Enter presses accept every default answer, and the file is stored under its own name.
    EXPECT_EQ(kept.exitCode, 0) << kept.out.toStdString() << kept.err.toStdString();
    EXPECT_EQ(QDir(vault.path() + QStringLiteral("/_BillingDocs/2024-03-15")).entryList(QDir::Files),
        QStringList {QStringLiteral("scan.png")});
}

// "c" cancels at the first question; Ctrl-D on an empty line ends input, after which the tool
// first ends the prompt line; "C" at the third question shows that the answer is read without
// regard to case.
INSTANTIATE_TEST_SUITE_P(Answers, ImportCancelTest,
    ::testing::Values(CancelAnswer {"TypingC", QByteArray("c\n"), "Document type (bill/eob) [bill]: Not added\n"},
        // Ctrl-D on an empty line ends the input.
        CancelAnswer {"CtrlD", QByteArray("\x04"), "Document type (bill/eob) [bill]: \nNot added\n"},
        // Cancelled at the third question, after two answers.
        CancelAnswer {"CAfterTwoAnswers", QByteArray("\n\nC\n"), "]: Not added\n"}),
    [](const ::testing::TestParamInfo<CancelAnswer> &info) { return std::string(info.param.name); });

} // namespace
