// Every way a command refuses or fails, run against the real tool: the exit code, the message on
// standard error (a plain sentence naming the file and why, never "Exception:"), and that nothing
// was stored and no vault was made where none was asked for. Needs a session keyring
// (scripts/test provides one).
#include "../services/ocr_documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Json = nlohmann::ordered_json;

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// Runs a program, the CLI by default or the window binary for the help test, with standard input
// on the null device so a confirmation prompt sees end of file. The exit code is -1 unless the
// process exits normally.
CliRun runCli(const QStringList &args, const QString &program = QStringLiteral(TALLYWICK_CLI_PATH))
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(180000));
    return CliRun {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class CliFailureTest : public ::testing::Test {
protected:
    // One vault with one document for the whole table; each case checks it holds no more after.
    static void SetUpTestSuite()
    {
        // Allocated on the heap so the folders outlive every test in the suite; they are deleted
        // in TearDownTestSuite.
        s_dirs = new QTemporaryDir;
        s_vault = s_dirs->filePath(QStringLiteral("vault"));
        s_docs = s_dirs->filePath(QStringLiteral("docs"));
        QDir().mkpath(s_docs);
        const QString bill = QDir(s_docs).filePath(QStringLiteral("bill.png"));
        ocr_documents::writeTextPng(bill,
            {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/15/2024"),
                QStringLiteral("Amount Due $185.00")});
        // This import creates the vault and stores its first document, and --yes skips
        // confirmation. Its result is kept so each test's SetUp can stop on it.
        s_first = runCli({QStringLiteral("--vault"), s_vault, QStringLiteral("import"), QStringLiteral("--yes"), bill});
    }
    static void TearDownTestSuite()
    {
        delete s_dirs;
        s_dirs = nullptr;
    }
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
        // If the shared import failed, every test stops here with its error instead of reporting
        // counts from a missing vault.
        ASSERT_EQ(s_first.exitCode, 0) << s_first.err.toStdString();
    }

    static CliRun run(const QStringList &args)
    {
        return runCli(QStringList {QStringLiteral("--vault"), s_vault} + args);
    }
    static qint64 documentCount()
    {
        const CliRun status = run({QStringLiteral("status")});
        EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
        const Json j = Json::parse(status.out.toStdString(), nullptr, false);
        // Bills plus EOBs from the status JSON; output that is not JSON gives -1, which the
        // ASSERT_GE on the count before the cases rejects.
        return j.is_discarded() ? -1 : j["bills"].get<qint64>() + j["eobs"].get<qint64>();
    }
    static QString doc(const QString &name) { return QDir(s_docs).filePath(name); }
    // Writes raw bytes under the documents folder and returns the full path. The file closes when
    // f goes out of scope, so the caller sees the whole contents.
    static QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(doc(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Shared by every test in the suite, so each case relies on the same vault and its one first
    // document.
    static QTemporaryDir *s_dirs;
    static QString s_vault;
    static QString s_docs;
    static CliRun s_first;
};

QTemporaryDir *CliFailureTest::s_dirs = nullptr;
QString CliFailureTest::s_vault;
QString CliFailureTest::s_docs;
CliRun CliFailureTest::s_first;

// One refusal: the arguments after --vault, the expected exit code, and text that standard error
// must contain.
struct Case {
    const char *what;
    QStringList args;
    int exitCode;
    QString message; // standard error contains it
};

// Besides the exit code and the message, neither stream may mention "Exception", so every refusal
// must be phrased as a plain sentence.
void expectCase(const Case &c, const CliRun &r)
{
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": wanted \"" << c.message.toStdString() << "\" in:\n"
                                           << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Exception"))) << c.what << ": " << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Exception"))) << c.what << ": " << r.out.toStdString();
}

TEST_F(CliFailureTest, RefusedFilesAndValuesFailNamingWhyAndStoreNothing)
{
    const QString note = writeFile(QStringLiteral("note.txt"), "hello bill total 12.00\n");
    const QString textAsPng = writeFile(QStringLiteral("letter.png"), "hello bill total 12.00\n");
    const QString empty = writeFile(QStringLiteral("empty.png"), QByteArray());
    // The length 16 is passed explicitly because the literal contains zero bytes, where a plain
    // character pointer would end.
    const QString cut = writeFile(QStringLiteral("cut.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // A valid all-white picture with no text, for the blank-picture case.
    QImage white(400, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString blank = doc(QStringLiteral("blank.png"));
    ASSERT_TRUE(white.save(blank));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // One black pixel keeps the picture from being blank, so the only thing wrong with it is the
    // .pdf name.
    picture.setPixel(10, 10, qRgb(0, 0, 0));
    const QString pngNamedPdf = doc(QStringLiteral("scan.pdf"));
    ASSERT_TRUE(picture.save(pngNamedPdf, "PNG"));
    const QString missing = doc(QStringLiteral("gone.png"));
    // The suite's good bill, used where a picture is given in place of text or a rule file.
    const QString bill = doc(QStringLiteral("bill.png"));

    // The count before the cases must include at least the suite's first bill.
    const qint64 before = documentCount();
    ASSERT_GE(before, 1);
    // Refused files and values exit with 1; malformed option values, the sort key and the day,
    // exit with 2.
    const QList<Case> cases {
        {"a text file", {QStringLiteral("import"), note}, 1,
            QStringLiteral("Not stored: ") + note + QStringLiteral(" is not a PDF, PNG, JPEG, TIFF or BMP file.\n")},
        {"text under a picture's name", {QStringLiteral("import"), QStringLiteral("--yes"), textAsPng}, 1,
            textAsPng + QStringLiteral(" is not a PDF, PNG, JPEG, TIFF or BMP file.")},
        {"an empty file", {QStringLiteral("import"), QStringLiteral("--yes"), empty}, 1,
            empty + QStringLiteral(" is empty.")},
        {"a picture cut short", {QStringLiteral("import"), QStringLiteral("--yes"), cut}, 1,
            cut + QStringLiteral(" is a damaged PNG picture")},
        {"a blank picture", {QStringLiteral("import"), QStringLiteral("--yes"), blank}, 1,
            blank + QStringLiteral(" is a blank picture")},
        {"a picture under a PDF's name", {QStringLiteral("import"), QStringLiteral("--yes"), pngNamedPdf}, 1,
            QStringLiteral("is a PNG picture but its name does not end in .png")},
        {"a missing file", {QStringLiteral("import"), QStringLiteral("--yes"), missing}, 1,
            missing + QStringLiteral(" does not exist.")},
        {"only refused files of several", {QStringLiteral("import"), note, missing}, 1,
            QStringLiteral("None of the files was stored.")},
        {"a folder", {QStringLiteral("import"), QStringLiteral("--yes"), s_docs}, 1,
            s_docs + QStringLiteral(" is a folder.")},
        {"an unknown sort key", {QStringLiteral("list"), QStringLiteral("--sort"), QStringLiteral("bogus")}, 2,
            QStringLiteral("--sort takes upload_date_desc, upload_date_asc, service_date_desc, service_date_asc, "
                           "views_desc, not 'bogus'")},
        {"a day that is none", {QStringLiteral("list"), QStringLiteral("--days"), QStringLiteral("2024-13-01")}, 2,
            QStringLiteral("--days takes days as YYYY-MM-DD, not '2024-13-01'")},
        {"a rules folder that is not there",
            {QStringLiteral("rules"), QStringLiteral("--dir"), QStringLiteral("/nonexistent-rules")}, 1,
            QStringLiteral("No folder at /nonexistent-rules.")},
        {"a rule file that is not there",
            {QStringLiteral("rules"), QStringLiteral("add"), QStringLiteral("/nonexistent.csv")}, 1,
            QStringLiteral("No file at /nonexistent.csv; nothing was added.")},
        {"a rule file of another kind", {QStringLiteral("rules"), QStringLiteral("add"), bill}, 1,
            QStringLiteral("bill.png is not a rule file")},
        {"a day without documents", {QStringLiteral("export"), QStringLiteral("--date"), QStringLiteral("1999-01-01")},
            1, QStringLiteral("No bill or EOB has the service date 1999-01-01; no summary was written.")},
        {"text to read as a picture", {QStringLiteral("ocr"), note}, 1,
            note + QStringLiteral(" is not a PDF, PNG, JPEG, TIFF or BMP file.")},
        {"a picture to parse as text", {QStringLiteral("parse"), bill}, 1,
            bill + QStringLiteral(" is a PNG picture, not text; read its text with 'tallywick-cli ocr' first")},
        {"a picture to read a total from", {QStringLiteral("suggest"), bill}, 1,
            QStringLiteral(" is a PNG picture, not text")},
        {"a document that is not there", {QStringLiteral("show"), QStringLiteral("999")}, 1,
            QStringLiteral("No document with id 999")},
    };
    for (const Case &c : cases) {
        const CliRun r = run(c.args);
        expectCase(c, r);
        const QString command = c.args.first();
        // Only for import, parse, ocr and suggest must a refusal leave standard output empty; the
        // other commands' output is not checked here.
        const bool printsNothing = command == QLatin1String("import") || command == QLatin1String("parse")
            || command == QLatin1String("ocr") || command == QLatin1String("suggest");
        if (printsNothing) {
            EXPECT_TRUE(r.out.isEmpty()) << c.what << ": " << r.out.toStdString();
        }
    }
    // After every case the document count is unchanged. Neither the export summary nor a copy of
    // the note under today's upload folder may exist.
    EXPECT_EQ(documentCount(), before) << "a refused file was stored";
    EXPECT_FALSE(QFileInfo::exists(s_vault + QStringLiteral("/_Summaries/1999-01-01__Summary.pdf")));
    EXPECT_FALSE(QFileInfo::exists(s_vault + QStringLiteral("/_BillingDocs/")
        + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("/note.txt")));
}

TEST_F(CliFailureTest, SeveralFilesNameEachOneNotStoredAndTheLastLineSaysSo)
{
    const QString good = doc(QStringLiteral("second.png"));
    ASSERT_TRUE(ocr_documents::writeTextPng(good,
        {QStringLiteral("PROVIDER: Lakeside Family Practice"), QStringLiteral("DATE: 04/02/2024"),
            QStringLiteral("Amount Due $60.00")}));
    const QString note = writeFile(QStringLiteral("memo.txt"), "call the clinic\n");
    const QString missing = QStringLiteral("/nonexistent.png");
    const qint64 before = documentCount();

    // One good file among a missing file and a text file: the good one is stored, yet the exit
    // code is still 1.
    const CliRun r = run({QStringLiteral("import"), good, missing, note});
    expectCase(
        {"a good file among refused ones", {}, 1, QStringLiteral("Not stored: /nonexistent.png does not exist.\n")}, r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Not stored: ") + note + QStringLiteral(" is not a PDF")))
        << r.err.toStdString();
    // The closing line of standard error names the refused files in argument order, by file name
    // only.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("Stored 1 of 3 files; not stored: nonexistent.png, memo.txt.\n")))
        << r.err.toStdString();
    // A partial import reports nothing on standard output as a success.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Stored ")))
        << "a partial import is no success: " << r.out.toStdString();
    // Exactly the one good file was added.
    EXPECT_EQ(documentCount(), before + 1);
}

TEST_F(CliFailureTest, CommandsThatOnlyReadNeedAVaultAndMakeNone)
{
    // A misspelt folder that does not exist. Every command that reads a vault must fail with "No
    // vault at" and must not create the folder.
    const QString typo = s_dirs->filePath(QStringLiteral("vualt"));
    const QList<QStringList> reading {{QStringLiteral("list")}, {QStringLiteral("show"), QStringLiteral("1")},
        {QStringLiteral("flags")}, {QStringLiteral("export")}, {QStringLiteral("status")}, {QStringLiteral("audit")},
        {QStringLiteral("rules")}, {QStringLiteral("rules"), QStringLiteral("add"), doc(QStringLiteral("bill.png"))},
        {QStringLiteral("check")}, {QStringLiteral("key"), QStringLiteral("code")},
        {QStringLiteral("backup"), s_dirs->filePath(QStringLiteral("backup.twb"))}};
    for (const QStringList &args : reading) {
        const CliRun r = runCli(QStringList {QStringLiteral("--vault"), typo} + args);
        expectCase({"reading a folder with no vault", args, 1, QStringLiteral("No vault at ") + typo}, r);
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString() << ": " << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(typo)) << args.join(u' ').toStdString() << " made the folder";
    }
    // An empty folder is no vault either, and stays empty.
    const QString emptyFolder = s_dirs->filePath(QStringLiteral("empty-folder"));
    ASSERT_TRUE(QDir().mkpath(emptyFolder));
    const CliRun listed = runCli({QStringLiteral("--vault"), emptyFolder, QStringLiteral("list")});
    EXPECT_EQ(listed.exitCode, 1);
    // list in an empty folder exits 1 and writes nothing into it, hidden files included.
    EXPECT_TRUE(QDir(emptyFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // The commands that need none work anywhere.
    const CliRun parsed = runCli({QStringLiteral("--vault"), typo, QStringLiteral("parse"),
        writeFile(QStringLiteral("text.txt"), "Amount Due $12.00\n")});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(typo));

    // import makes one, and says so.
    const QString fresh = s_dirs->filePath(QStringLiteral("fresh"));
    const CliRun imported = runCli({QStringLiteral("--vault"), fresh, QStringLiteral("import"), QStringLiteral("--yes"),
        doc(QStringLiteral("bill.png"))});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // import is the one command that creates a vault and says so on standard error; the next
    // command on that vault does not repeat the notice.
    EXPECT_TRUE(imported.err.contains(QStringLiteral("Created a new vault at ") + fresh + QStringLiteral(".\n")))
        << imported.err.toStdString();
    EXPECT_TRUE(QFileInfo(fresh + QStringLiteral("/tallywick.db")).isFile());
    const CliRun again = runCli({QStringLiteral("--vault"), fresh, QStringLiteral("list")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains(QStringLiteral("Created"))) << again.err.toStdString();
    // A refused import makes no vault.
    const QString refused = s_dirs->filePath(QStringLiteral("refused"));
    // A refused import leaves no database behind, so no vault exists at that path.
    EXPECT_EQ(runCli({QStringLiteral("--vault"), refused, QStringLiteral("import"),
                         writeFile(QStringLiteral("x.txt"), "words\n")})
                  .exitCode,
        1);
    EXPECT_FALSE(QFileInfo::exists(refused + QStringLiteral("/tallywick.db")));
}

#ifdef TALLYWICK_WINDOW_PATH
TEST_F(CliFailureTest, TheWindowAnswersHelpAndVersionWithoutOpening)
{
    // The window binary answers --help and --version on standard output, with an empty standard
    // error for help, and exits 0; the version line is the program name followed by the build's
    // version.
    const CliRun help = runCli({QStringLiteral("--help")}, QStringLiteral(TALLYWICK_WINDOW_PATH));
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: tallywick [FILE...]\n"))) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    const CliRun version = runCli({QStringLiteral("--version")}, QStringLiteral(TALLYWICK_WINDOW_PATH));
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("tallywick " TALLYWICK_VERSION "\n"));
}
#endif

} // namespace
