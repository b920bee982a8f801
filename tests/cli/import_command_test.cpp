// Runs the real tallywick-cli binary. The tool keys its database through the system's credential
// store, so these tests need a desktop session (scripts/test provides a private keyring).
#include "../services/eob_documents.h"
#include "../services/ocr_documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <map>
#include <set>

// Lets gtest print QString values quoted in failure messages, such as the stderr comparison on a
// missing file.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using Json = nlohmann::ordered_json;

// Result of one tool run: the exit code and both output streams, decoded as UTF-8.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

class ImportCommandTest : public ::testing::Test {
protected:
    // Every test here is skipped without a session bus, because the tool keys its database through
    // the credential store.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
        ASSERT_TRUE(vault.isValid() && docs.isValid());
    }

    // Every command is prefixed with this test's --vault, so separate runs, including the
    // interrupt test's own process, share one vault.
    QStringList cliArgs(const QStringList &args) const
    {
        return QStringList {QStringLiteral("--vault"), vault.path()} + args;
    }
    CliRun run(const QStringList &args)
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice()); // not a terminal: fields accepted as found
        p.start(QStringLiteral(TALLYWICK_CLI_PATH), cliArgs(args));
        // The timeout is long enough to cover OCR of several pages. A timeout is recorded as a
        // failure, but the partial result is still returned.
        EXPECT_TRUE(p.waitForFinished(180000));
        return CliRun {
            p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Sorting by upload date ascending gives a fixed order. A non-zero exit is recorded, and
    // output that is not JSON makes the parse throw.
    Json list()
    {
        const CliRun r = run({QStringLiteral("list"), QStringLiteral("--sort"), QStringLiteral("upload_date_asc")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return Json::parse(r.out.toStdString());
    }
    // Renders the lines as a text image in docs and returns its path even if the write failed,
    // after recording the failure.
    QString png(const QString &name, const QStringList &lines)
    {
        const QString path = docs.filePath(name);
        EXPECT_TRUE(ocr_documents::writeTextPng(path, lines));
        return path;
    }
    // vault holds the tool's database and stored copies; docs holds the generated input files.
    QTemporaryDir vault;
    QTemporaryDir docs;
};

TEST_F(ImportCommandTest, OneFileIsConfirmedAsFoundAndListed)
{
    const QString scan = png(QStringLiteral("scan.png"),
        {QStringLiteral("PROVIDER: Harbor View Clinic"), QStringLiteral("DATE: 03/15/2024"),
            QStringLiteral("Amount Due $1,850.00")});
    // No --yes is given; with no terminal on stdin, the extracted fields are accepted without a
    // prompt.
    const CliRun r = run({QStringLiteral("import"), scan});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Bill saved successfully\n"))) << r.out.toStdString();

    const Json items = list();
    ASSERT_EQ(items.size(), 1u);
    // The listing shows the original file name and the date of service converted to ISO form.
    EXPECT_EQ(items[0]["name"], "scan.png");
    EXPECT_EQ(items[0]["serviceDate"], "2024-03-15");
    EXPECT_EQ(items[0]["fields"]["provider"], "Harbor View Clinic");
    EXPECT_EQ(items[0]["fields"]["amountCents"], 185000); // no charges printed: the figure written as money
    EXPECT_EQ(items[0]["fields"]["amountDueCents"], 185000);
    // The stored copy is filed under _BillingDocs, in a folder named for the ISO service date,
    // keeping its original name.
    EXPECT_TRUE(QFile::exists(vault.path() + QStringLiteral("/_BillingDocs/2024-03-15/scan.png")));

    // A missing file is named on stderr, and the run fails.
    const QString missing = docs.filePath(QStringLiteral("missing.pdf"));
    const CliRun failed = run({QStringLiteral("import"), QStringLiteral("--yes"), missing});
    // Exit code 1 marks a failed import, as opposed to the 2 of a usage error.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err,
        QStringLiteral("Not stored: ") + missing + QStringLiteral(" does not exist.\nNothing was stored.\n"));
    // The count is still 1: the failed import added no document.
    EXPECT_EQ(list().size(), 1u);
}

TEST_F(ImportCommandTest, EmptyFileIsNotStoredAndMakesNoVault)
{
    const QString empty = docs.filePath(QStringLiteral("empty.pdf"));
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const CliRun r = run({QStringLiteral("import"), QStringLiteral("--yes"), empty});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Not stored: ") + empty + QStringLiteral(" is empty.\n")))
        << r.err.toStdString();
    // No OCR engine message appears, so the empty file is refused before any page reading.
    EXPECT_FALSE(r.err.contains(QStringLiteral("Tesseract"))) << r.err.toStdString();
    // No database file is created when nothing is stored.
    EXPECT_FALSE(QFileInfo::exists(vault.filePath(QStringLiteral("tallywick.db"))));
}

TEST_F(ImportCommandTest, SeveralFilesBecomeABatchAndAMissingOneFailsTheRun)
{
    // Two readable images plus a path that was never written, which makes a three-file batch.
    const QStringList files
        = {png(QStringLiteral("a.png"), {QStringLiteral("INVOICE 1111"), QStringLiteral("DATE: 01/02/2024")}),
            png(QStringLiteral("b.png"), {QStringLiteral("INVOICE 2222"), QStringLiteral("DATE: 01/03/2024")}),
            docs.filePath(QStringLiteral("gone.pdf"))};
    const CliRun r = run(QStringList {QStringLiteral("import")} + files);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The failed run ends its summary on stderr and names the missing file by base name only.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("Stored 2 of 3 files; not stored: gone.pdf.\n"))) << r.err.toStdString();

    // The batch and its members, each listed.
    const Json items = list();
    // Three items: one batch document and the two bills it groups.
    ASSERT_EQ(items.size(), 3u) << items.dump();
    // Keyed by kind, the later bill overwrites the earlier; the batchId check holds for either,
    // since both bills belong to the batch.
    std::map<std::string, Json> byKind;
    for (const Json &item : items)
        byKind[item["kind"].get<std::string>()] = item;
    EXPECT_EQ(byKind["batch"]["name"], "Bulk Upload (2 files)");
    EXPECT_EQ(byKind["batch"]["members"].size(), 2u);
    EXPECT_EQ(byKind["bill"]["batchId"], byKind["batch"]["batchId"]);

    // show lists a batch's members.
    const CliRun shown
        = run({QStringLiteral("show"), QString::fromStdString(byKind["batch"]["id"].get<std::string>())});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const Json members = Json::parse(shown.out.toStdString())["memberFiles"];
    ASSERT_EQ(members.size(), 2u) << shown.out.toStdString();
    // Collecting the names into a set makes the check independent of member order.
    std::set<std::string> names {members[0]["name"].get<std::string>(), members[1]["name"].get<std::string>()};
    EXPECT_EQ(names, (std::set<std::string> {"a.png", "b.png"}));

    const CliRun ok = run({QStringLiteral("import"), png(QStringLiteral("c.png"), {QStringLiteral("INVOICE 3333")}),
        png(QStringLiteral("d.png"), {QStringLiteral("INVOICE 4444")})});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.endsWith(QStringLiteral("Stored 2 of 2 files.\n"))) << ok.out.toStdString();
    // Six items: the three from the first batch, plus the new batch document and its two bills.
    EXPECT_EQ(list().size(), 6u);
}

TEST_F(ImportCommandTest, InterruptCancelsTheBatchBeforeItsNextFile)
{
    // Enough files that the interrupt, sent once the first is stored, cannot land in the last one.
    QStringList files;
    // Eight pages, each dated 01/0i/2024; i stays a single digit, so every date is valid.
    for (int i = 1; i <= 8; ++i)
        files << png(QStringLiteral("page%1.png").arg(i),
            {QStringLiteral("INVOICE %1").arg(i * 1111), QStringLiteral("DATE: 01/0%1/2024").arg(i)});
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(TALLYWICK_CLI_PATH),
        cliArgs(QStringList {QStringLiteral("-v"), QStringLiteral("import")} + files));
    ASSERT_TRUE(p.waitForStarted());
    // Interrupt once the first document is stored (the wait below must wake on the error output,
    // where that line comes, not sit out its timeout waiting for the standard output).
    p.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // The loop also ends if the tool exits before the line appears, so a run that never stores
    // anything cannot hang the test.
    while (!err.contains("✅ Bill saved to database") && p.state() == QProcess::Running) {
        p.waitForReadyRead(1000);
        err += p.readAllStandardError();
    }
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(180000));
    err += p.readAllStandardError();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A normal exit with code 1 shows the tool handled the interrupt and exited by itself, rather
    // than being ended by the signal.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("\nUpload cancelled by user\n"))) << err.toStdString();
    // Cut short, the last line is no success: on stderr, with what was not stored.
    const QString errText = QString::fromUtf8(err);
    // Keeps the last stderr line that begins with "Stored ", which is the closing summary.
    QString last;
    for (const QString &line : errText.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Stored ")))
            last = line;
    EXPECT_TRUE(last.startsWith(QStringLiteral("Stored "))) << errText.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral(" of 8 files; "))) << errText.toStdString();
    EXPECT_TRUE(last.endsWith(QStringLiteral(" not stored because the import was cancelled.")))
        << errText.toStdString();
    // The cut-short summary must not also appear on stdout, where a successful batch reports.
    EXPECT_FALSE(out.contains(QStringLiteral("Stored "))) << out.toStdString();
    // No batch document: the stored members are listed on their own.
    const int stored = last.section(QLatin1Char(' '), 1, 1).toInt();
    EXPECT_GE(stored, 1) << out.toStdString();
    // The list count matches the stored count exactly, so a cancelled import leaves no batch
    // document.
    EXPECT_EQ(list().size(), std::size_t(stored));
}

TEST_F(ImportCommandTest, BillsAndTheirEobsReconcileInTheAuditAndTheSummary)
{
    // EOB pages are rendered with the wide writer rather than png.
    const auto wide = [&](const QString &name, const QStringList &lines) {
        const QString path = docs.filePath(name);
        EXPECT_TRUE(eob_documents::writeWidePng(path, lines));
        return path;
    };
    // A bill and its EOB, imported one by one; the EOB is recognised as such.
    const QString bill = png(QStringLiteral("bill.png"),
        {QStringLiteral("PROVIDER: Riverside Medical Center"), QStringLiteral("DATE: 03/07/2024"),
            QStringLiteral("Total Charges: $896.00")});
    // The bill and its EOB are imported in separate runs, so the EOB is recognised without being
    // part of a batch.
    ASSERT_EQ(run({QStringLiteral("import"), QStringLiteral("--yes"), bill}).exitCode, 0);
    const CliRun eob = run({QStringLiteral("import"), QStringLiteral("--yes"),
        wide(QStringLiteral("eob.png"), eob_documents::summaryEob().lines)});
    ASSERT_EQ(eob.exitCode, 0) << eob.err.toStdString();
    EXPECT_TRUE(eob.out.endsWith(QStringLiteral("EOB saved successfully\n"))) << eob.out.toStdString();
    // A second bill whose EOB billed far more than the bill says; imported together, as a batch.
    const QString bill2 = png(QStringLiteral("imaging.png"),
        {QStringLiteral("PROVIDER: North Valley Imaging"), QStringLiteral("DATE: 05/14/2024"),
            QStringLiteral("Total Charges: $400.00")});
    // Passing two files in one run makes them a batch; without --yes, both are accepted as found.
    ASSERT_EQ(
        run({QStringLiteral("import"), bill2, wide(QStringLiteral("denial.png"), eob_documents::denialEob().lines)})
            .exitCode,
        0);
    // --as fixes the kind; a wrong kind is a usage error.
    const QString letter = png(QStringLiteral("letter.png"),
        {QStringLiteral("PROVIDER: Lakeside Family Practice"), QStringLiteral("DATE: 08/01/2024"),
            QStringLiteral("Paid $20.00")});
    // --as eob stores the letter as an EOB, whatever its content suggests; both the spaced and the
    // = forms of the flag are exercised.
    ASSERT_EQ(run({QStringLiteral("import"), QStringLiteral("--as"), QStringLiteral("eob"), letter}).exitCode, 0);
    // An unknown kind is refused with exit code 2, so the letter is not stored a second time.
    EXPECT_EQ(run({QStringLiteral("import"), QStringLiteral("--as=receipt"), letter}).exitCode, 2);

    const Json items = list();
    std::map<std::string, std::string> kinds;
    for (const Json &item : items)
        kinds[item["name"].get<std::string>()] = item["kind"].get<std::string>();
    EXPECT_EQ(kinds["bill.png"], "bill");
    EXPECT_EQ(kinds["eob.png"], "eob");
    EXPECT_EQ(kinds["letter.png"], "eob");

    ASSERT_EQ(run({QStringLiteral("audit")}).exitCode, 0);
    const CliRun flags = run({QStringLiteral("flags")});
    const Json all = Json::parse(flags.out.toStdString());
    std::map<std::string, std::vector<std::string>> byProvider;
    std::set<std::string> flaggedBills;
    for (const Json &f : all) {
        const Json &provider = f["details"]["billProvider"];
        // Findings whose details carry no billProvider string are grouped under "?".
        byProvider[provider.is_string() ? provider.get<std::string>() : "?"].push_back(
            f["flagType"].get<std::string>());
        // A finding with a null billId is counted as "none".
        flaggedBills.insert(f["billId"].is_null() ? "none" : f["billId"].get<std::string>());
    }
    // The Riverside bill agrees with its EOB, so it draws no finding at all.
    EXPECT_FALSE(byProvider.count("Riverside Medical Center")) << all.dump();
    // The imaging bill says $400.00, while its EOB billed far more, which gives exactly one
    // EOB_MISMATCH.
    EXPECT_EQ(byProvider["North Valley Imaging"], std::vector<std::string> {"EOB_MISMATCH"}) << all.dump();
    // The denial allowed and paid nothing: the line checks flag it, naming the payer, not the provider.
    EXPECT_EQ(byProvider["?"], std::vector<std::string> {"DENIED_SERVICE"}) << all.dump();
    // All findings together name one bill id (or all carry none), so no EOB, batch document or
    // second bill is counted as a flagged bill.
    EXPECT_EQ(flaggedBills.size(), 1u) << "EOBs and batches are not audited as bills: " << all.dump();

    // The all-dates summary lists the EOBs' lines.
    const CliRun exported = run({QStringLiteral("export")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    QProcess text;
    // pdftotext with -layout writes the PDF's text to stdout ("-") so the summary's contents can
    // be searched.
    text.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), exported.out.trimmed().split(QLatin1Char('\n')).last(), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    // The payer names and the amount are expected from the two EOBs' lines.
    EXPECT_TRUE(pdf.contains(QStringLiteral("Blue Harbor"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("$512.30"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Crescent Health"))) << pdf.toStdString();
}

// Pages that cannot be read are stored as copies with empty fields, marked not read; the run
// names them and fails, and a batch goes on with its next file.
TEST_F(ImportCommandTest, PagesThatCannotBeReadAreStoredEmptyMarkedNotReadAndFailTheRun)
{
    const QString noise = docs.filePath(QStringLiteral("noise.png"));
    // A noise image, 900 by 700, that OCR cannot read.
    ASSERT_TRUE(ocr_documents::writeNoisePng(noise, QSize(900, 700), 11));
    const QString tiny = docs.filePath(QStringLiteral("tiny.png"));
    ASSERT_TRUE(ocr_documents::writeTinyGarbledPng(tiny));

    // A single unreadable page is still stored, but the run fails with exit code 1.
    const CliRun single = run({QStringLiteral("import"), QStringLiteral("--yes"), noise});
    EXPECT_EQ(single.exitCode, 1) << single.err.toStdString();
    EXPECT_TRUE(single.err.contains(noise
        + QStringLiteral(": the page could not be read reliably; stored with empty "
                         "fields, marked as not read\n")))
        << single.err.toStdString();
    Json items = list();
    ASSERT_EQ(items.size(), 1u);
    // The object is compared whole, so an extra key or any non-null field fails; an unread page
    // stores no figures at all.
    const Json expected = Json::parse(R"({"provider":null,"codeType":null,"codes":null,"amountCents":null,)"
                                      R"("detectedDate":null,"description":null,"visitName":null,"notRead":true})");
    EXPECT_EQ(items[0]["fields"], expected) << items.dump();

    const QString good = png(QStringLiteral("statement.png"), ocr_documents::statementLines());
    // The unreadable tiny page comes first in the batch, to show the batch goes on to the readable
    // statement after it.
    const CliRun batch = run({QStringLiteral("import"), tiny, good});
    EXPECT_EQ(batch.exitCode, 1) << batch.err.toStdString();
    // Both files are stored, yet the run exits with 1 because one page was not read; the summary
    // ends stderr.
    EXPECT_TRUE(batch.err.endsWith(
        QStringLiteral("Stored 2 of 2 files; 1 was not read and kept with empty fields (named above).\n")))
        << batch.err.toStdString();
    EXPECT_TRUE(batch.err.contains(QStringLiteral("Could not read 1 of 2 files:\n") + tiny
        + QStringLiteral(": the page could not be read reliably")))
        << batch.err.toStdString();
    // The readable file is never named among the errors.
    EXPECT_FALSE(batch.err.contains(good)) << batch.err.toStdString();

    // show: one document's stored fields.
    items = list();
    std::map<std::string, Json> byName;
    for (const Json &item : items) {
        const CliRun shown = run({QStringLiteral("show"), QString::fromStdString(item["id"].get<std::string>())});
        ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        byName[item["name"].get<std::string>()] = Json::parse(shown.out.toStdString());
        // Only items whose members is an array are expanded; each member id is shown on its own,
        // and the result is keyed by the member's name.
        for (const Json &member : item["members"].is_array() ? item["members"] : Json::array()) {
            const CliRun m = run({QStringLiteral("show"), QString::fromStdString(member.get<std::string>())});
            ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
            const Json j = Json::parse(m.out.toStdString());
            byName[j["name"].get<std::string>()] = j;
        }
    }
    EXPECT_EQ(byName["noise.png"]["notRead"], true);
    EXPECT_EQ(byName["noise.png"]["fields"], expected);
    EXPECT_EQ(byName["tiny.png"]["notRead"], true);
    EXPECT_EQ(byName["statement.png"]["notRead"], false);
    EXPECT_EQ(byName["statement.png"]["kind"], "bill");
    // The statement's charges are read as 24500 cents, that is $245.00.
    EXPECT_EQ(byName["statement.png"]["fields"]["amountCents"], 24500) << byName["statement.png"].dump();
    // A bill carries no EOB data, so eob is null.
    EXPECT_TRUE(byName["statement.png"]["eob"].is_null());
}

// A bill whose date of service cannot be read is filed under the upload day and says so; its
// charges and its amount due are both kept.
TEST_F(ImportCommandTest, ShowPrintsTheAmountDueAndAnUnreadServiceDate)
{
    // The page has a statement date but no date-of-service line; the statement date is not taken
    // as the service date.
    const QString scan = png(QStringLiteral("statement.png"),
        {QStringLiteral("Harbor Pediatrics"), QStringLiteral("Account number: 884213"),
            QStringLiteral("Statement date: 10/01/2024"), QStringLiteral("Total charges $240.00"),
            QStringLiteral("Payment received -180.00"), QStringLiteral("Amount due $60.00")});
    ASSERT_EQ(run({QStringLiteral("import"), QStringLiteral("--yes"), scan}).exitCode, 0);
    const Json items = list();
    ASSERT_EQ(items.size(), 1u);
    const CliRun shown = run({QStringLiteral("show"), QString::fromStdString(items[0]["id"].get<std::string>())});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const Json j = Json::parse(shown.out.toStdString());
    // Total charges of $240.00 become 24000 cents, and the $60.00 amount due becomes 6000, each
    // kept in its own field.
    EXPECT_EQ(j["fields"]["amountCents"], 24000) << j.dump(2);
    EXPECT_EQ(j["fields"]["amountDueCents"], 6000) << j.dump(2);
    EXPECT_EQ(j["serviceDateRead"], false) << j.dump(2);
    // An unread service date falls back to the upload day, which is today's date in ISO form.
    EXPECT_EQ(j["serviceDate"], QDate::currentDate().toString(Qt::ISODate).toStdString()) << j.dump(2);
}

TEST_F(ImportCommandTest, ShowPrintsAnEobsServiceLinesAndTotals)
{
    const QString eob = docs.filePath(QStringLiteral("eob.png"));
    ASSERT_TRUE(eob_documents::writeWidePng(eob, eob_documents::lineItemEob().lines));
    ASSERT_EQ(run({QStringLiteral("import"), QStringLiteral("--yes"), eob}).exitCode, 0);
    const Json items = list();
    ASSERT_EQ(items.size(), 1u);
    const QString id = QString::fromStdString(items[0]["id"].get<std::string>());
    const CliRun shown = run({QStringLiteral("show"), id});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const Json j = Json::parse(shown.out.toStdString());
    std::vector<std::string> keys;
    // ordered_json keeps the order of keys, so this comparison also pins the order of the fields
    // in show's output.
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> {"id", "name", "kind", "type", "path", "serviceDate", "uploadDate", "views",
            "batchId", "members", "notRead", "serviceDateRead", "fields", "userFields", "eob"}));
    EXPECT_EQ(j["userFields"], Json::array()) << "nothing corrected yet";
    EXPECT_EQ(j["id"], id.toStdString());
    EXPECT_EQ(j["kind"], "eob");
    // show reports the same extracted fields that list gave for this document.
    EXPECT_EQ(j["fields"], items[0]["fields"]);
    ASSERT_TRUE(j["eob"].is_object()) << j.dump(2);
    EXPECT_TRUE(j["eob"]["lines"].is_array()) << j.dump(2);
    EXPECT_FALSE(j["eob"]["lines"].empty()) << j.dump(2);
    EXPECT_TRUE(j["eob"].contains("amountBilledCents")) << j.dump(2);
    // Service lines carry their own amounts, such as the patient's share in cents.
    EXPECT_TRUE(j["eob"]["lines"][0].contains("patientResponsibilityCents")) << j.dump(2);

    // An unknown id fails with exit code 1 and this exact message; show with no id is a usage
    // error and exits with 2.
    const CliRun missing = run({QStringLiteral("show"), QStringLiteral("eob-999")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, QStringLiteral("No document with id eob-999\n"));
    EXPECT_EQ(run({QStringLiteral("show")}).exitCode, 2);
}

} // namespace
