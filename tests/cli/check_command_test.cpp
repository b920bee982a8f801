// `tallywick-cli check`: what a script or a scheduled job relies on. Exit code 0 when the vault is
// clean, 1 when problems are found (and listed), 2 on wrong usage; `check --repair` 0 when all it
// found was mended. A batch import of bills and EOBs leaves a clean vault.
#include "../services/eob_documents.h"
#include "../services/ocr_documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Json = nlohmann::json;

struct CliRun {
    int exitCode = -1;
    QString out, err;
    // Parses standard output without throwing; text that is not JSON yields a discarded value,
    // which the is_object assertion below rejects.
    Json json() const { return Json::parse(out.toStdString(), nullptr, false); }
};

class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here stops the test body before any run when no session bus is present.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    }
    // Every run names the fixture's vault first and gets the null device as standard input, so a
    // prompt sees end of file; the wait is up to three minutes.
    CliRun run(const QStringList &args)
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(TALLYWICK_CLI_PATH), QStringList {QStringLiteral("--vault"), vault.path()} + args);
        EXPECT_TRUE(p.waitForFinished(180000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Writes a text PDF holding the given lines into the documents folder, kept apart from the
    // vault, and returns its path.
    QString doc(const QString &name, const QStringList &lines)
    {
        const QString path = docs.filePath(name);
        EXPECT_TRUE(ocr_documents::writeTextPdf(path, {lines}));
        return path;
    }

    // Both folders are new for each test and are removed with the fixture, so each test starts
    // from an empty vault that the import fills.
    QTemporaryDir vault;
    QTemporaryDir docs;
};

TEST_F(CheckCommandTest, ExitCodesTellACleanVaultFromOneWithProblems)
{
    // A batch of a bill and two EOBs, stored by one import: the EOBs are documents, not orphans.
    const CliRun imported = run(
        {QStringLiteral("import"), QStringLiteral("--yes"), doc(QStringLiteral("bill.pdf"), ocr_documents::billLines()),
            doc(QStringLiteral("eob-summary.pdf"), eob_documents::summaryEob().lines),
            doc(QStringLiteral("eob-lines.pdf"), eob_documents::lineItemEob().lines)});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();

    // The steps run in order over one vault, each plant changing it before its run, so later steps
    // depend on earlier ones; the missing-file step, for example, deletes the note the repair
    // filed.
    const struct {
        const char *step;
        std::function<void()> plant;
        QStringList args;
        int exitCode;
        bool clean;
    } steps[] = {
        {"after the import", [] {}, {QStringLiteral("check")}, 0, true},
        {"a copy no document owns",
            [this] {
                QDir().mkpath(vault.filePath(QStringLiteral("_BillingDocs/2024-01-05")));
                QFile note(vault.filePath(QStringLiteral("_BillingDocs/2024-01-05/note.txt")));
                ASSERT_TRUE(note.open(QIODevice::WriteOnly));
                // A file in the documents folder that no stored document owns counts as an orphan:
                // check exits 1, and the repair files it as a document so the next check is clean.
                note.write("a letter from the clinic\n");
            },
            {QStringLiteral("check")}, 1, false},
        {"the repair files it back", [] {}, {QStringLiteral("check"), QStringLiteral("--repair")}, 0, true},
        {"clean afterwards", [] {}, {QStringLiteral("check")}, 0, true},
        {"a document whose file is gone",
            [this] { ASSERT_TRUE(QFile::remove(vault.filePath(QStringLiteral("_BillingDocs/2024-01-05/note.txt")))); },
            {QStringLiteral("check")}, 1, false},
        {"which no repair can mend", [] {}, {QStringLiteral("check"), QStringLiteral("--repair")}, 1, false},
    };
    for (const auto &s : steps) {
        s.plant();
        const CliRun r = run(s.args);
        EXPECT_EQ(r.exitCode, s.exitCode) << s.step << "\n" << r.out.toStdString() << r.err.toStdString();
        const Json report = r.json();
        ASSERT_TRUE(report.is_object()) << s.step << ": " << r.out.toStdString();
        EXPECT_EQ(report["clean"].get<bool>(), s.clean) << s.step;
        // Extra checks for particular steps are keyed by the step's text.
        if (QString::fromLatin1(s.step) == QLatin1String("after the import")) {
            EXPECT_EQ(report["orphanFiles"].size(), 0u) << r.out.toStdString();
            // The three imported files may be counted as EOBs or as members of the single batch,
            // so only their sum is fixed.
            EXPECT_EQ(report["documents"]["eobs"].get<int>() + report["documents"]["batchMembers"].get<int>(), 3)
                << r.out.toStdString();
            EXPECT_EQ(report["documents"]["batches"].get<int>(), 1);
        }
        if (QString::fromLatin1(s.step) == QLatin1String("a copy no document owns")) {
            EXPECT_EQ(report["orphanFiles"].size(), 1u) << r.out.toStdString();
        }
        if (QString::fromLatin1(s.step).startsWith(QLatin1String("a document whose"))) {
            EXPECT_EQ(report["missingFiles"].size(), 1u) << r.out.toStdString();
        }
    }

    // Wrong usage: the usage, nothing on standard output, exit code 2.
    const CliRun wrong = run({QStringLiteral("check"), QStringLiteral("extra")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.out.isEmpty()) << wrong.out.toStdString();
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Usage: tallywick-cli check"))) << wrong.err.toStdString();
}

} // namespace
