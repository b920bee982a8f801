// Runs the real tallywick-cli binary: documents imported, audited and the findings printed. The
// tool keys its database through the system's credential store (scripts/test provides a keyring).
#include "../services/eob_documents.h"
#include "../services/ocr_documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Json = nlohmann::ordered_json;

// Result of one tool run: the exit code and both output streams, decoded as UTF-8.
struct CliRun {
    int exitCode = -1;
    QString out, err;
};

class FlagsCommandTest : public ::testing::Test {
protected:
    // The tool keys its database through the credential store reached over the session bus, so
    // without one every test here is skipped.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
        // Both temporary directories must exist: vault receives the tool's database, and docs
        // receives the generated PDFs.
        ASSERT_TRUE(vault.isValid() && docs.isValid());
    }
    CliRun run(const QStringList &args)
    {
        QProcess p;
        // With standard input on the null device, the tool sees no terminal and cannot block on a
        // prompt.
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TALLYWICK_CLI_PATH), QStringList {QStringLiteral("--vault"), vault.path()} + args);
        // The long timeout leaves room for OCR. EXPECT rather than ASSERT lets the result still be
        // returned, so the caller's check prints stderr.
        EXPECT_TRUE(p.waitForFinished(180000));
        return CliRun {
            p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    QString pdf(const QString &name, const QStringList &lines)
    {
        const QString path = docs.filePath(name);
        // The lines are braced into one list and written as a single text PDF in docs. A failed
        // write is recorded, but the path is still returned.
        EXPECT_TRUE(ocr_documents::writeTextPdf(path, {lines}, 11));
        return path;
    }

    QTemporaryDir vault;
    QTemporaryDir docs;
};

TEST_F(FlagsCommandTest, ImportedBillsAndEobsGiveTheLineChecksFindings)
{
    // The insurer's denial (nothing allowed, nothing paid) and a bill for the same scan.
    const eob_documents::EobDocument denial = eob_documents::denialEob();
    const QString denialBill = pdf(QStringLiteral("imaging-bill.pdf"),
        {QStringLiteral("NORTH VALLEY IMAGING"), QStringLiteral("Provider: North Valley Imaging"),
            QStringLiteral("Date of service: 05/14/2024"), QStringLiteral("CPT 72148 MRI lumbar spine $1,850.00"),
            QStringLiteral("Amount due: $1,850.00")});
    // A bill of two services whose EOB lists one.
    const QString twoServices = pdf(QStringLiteral("lakeside-bill.pdf"),
        {QStringLiteral("LAKESIDE FAMILY PRACTICE"), QStringLiteral("Provider: Lakeside Family Practice"),
            QStringLiteral("Date of service: 04/02/2024"), QStringLiteral("CPT 99214 Office visit $220.00"),
            QStringLiteral("CPT 87880 Strep test $60.00"), QStringLiteral("Total charges: $280.00")});
    // This EOB lists only the 99214 visit, so the bill's 87880 strep test has no matching EOB
    // line.
    const QString oneLine = pdf(QStringLiteral("lakeside-eob.pdf"),
        {QStringLiteral("Summit Mutual Insurance"), QStringLiteral("Explanation of Benefits - This is not a bill"),
            QStringLiteral("Claim #: 7781-22-0420"), QStringLiteral("Payer: Summit Mutual Insurance"),
            QStringLiteral("Provider: Lakeside Family Practice"), QString(),
            QStringLiteral("Date Code Service Billed Allowed Plan Paid You Owe"),
            QStringLiteral("04/02/2024 99214 Office visit $220.00 $150.00 $120.00 $30.00"),
            QStringLiteral("Total $220.00 $150.00 $120.00 $30.00")});
    // Each file is imported in its own run with --yes, in this order: the imaging bill, its denial
    // EOB, the Lakeside bill and the Lakeside EOB.
    for (const QString &file :
        {denialBill, pdf(QStringLiteral("imaging-eob.pdf"), denial.lines), twoServices, oneLine}) {
        const CliRun imported = run({QStringLiteral("import"), QStringLiteral("--yes"), file});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    }
    // The findings that flags prints are checked only after audit has run over all four imports.
    const CliRun audit = run({QStringLiteral("audit")});
    ASSERT_EQ(audit.exitCode, 0) << audit.err.toStdString();

    const CliRun flags = run({QStringLiteral("flags")});
    ASSERT_EQ(flags.exitCode, 0) << flags.err.toStdString();
    // flags prints a JSON array on stdout; parsing throws if anything else is written there.
    const Json list = Json::parse(flags.out.toStdString());
    QStringList types;
    Json denied, notOnEob;
    // Every flag type is recorded in output order, and the details of the last DENIED_SERVICE and
    // SERVICE_NOT_ON_EOB findings are kept.
    for (const Json &f : list) {
        types << QString::fromStdString(f["flagType"].get<std::string>());
        if (f["flagType"] == "DENIED_SERVICE")
            denied = f["details"];
        if (f["flagType"] == "SERVICE_NOT_ON_EOB")
            notOnEob = f["details"];
    }
    // The comparison is exact and includes order, so any further finding, or a reordering, fails
    // the test.
    EXPECT_EQ(types,
        (QStringList {
            QStringLiteral("EOB_MISMATCH"), QStringLiteral("DENIED_SERVICE"), QStringLiteral("SERVICE_NOT_ON_EOB")}))
        << flags.out.toStdString();
    EXPECT_EQ(denied["code"], "72148");
    EXPECT_EQ(denied["billedAmount"], 1850.0);
    // The payer comes from the denial EOB, not from the imaging bill's provider line.
    EXPECT_EQ(denied["payer"], "Crescent Health Insurance Co.");
    EXPECT_EQ(notOnEob["code"], "87880");
    // eobFiles names the one Lakeside EOB, which lacks the 87880 code.
    EXPECT_EQ(notOnEob["eobFiles"].size(), 1u);
}

} // namespace
