/*
 * Runs the tool's ocr command on a PNG drawn with a known line of text and on a path that does not
 * exist. The first must print that text with exit code 0; the second must exit with 1 and leave
 * standard output empty.
 */
#include "../services/ocr_documents.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TALLYWICK_CLI_PATH), args);
    // OCR gets twice the time limit the other tool tests use.
    EXPECT_TRUE(p.waitForFinished(120'000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(OcrCommandTest, PrintsTheRecognisedTextOrTheFailure)
{
    QTemporaryDir dir;
    const QString image = dir.path() + QStringLiteral("/scan.png");
    ASSERT_TRUE(ocr_documents::writeTextPng(image, {QStringLiteral("REMITTANCE 2468")}));

    const CliRun ok = runCli({QStringLiteral("ocr"), image});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("REMITTANCE 2468"))) << ok.out.toStdString();

    const QString missing = dir.path() + QStringLiteral("/missing.png");
    const CliRun failed = runCli({QStringLiteral("ocr"), missing});
    EXPECT_EQ(failed.exitCode, 1);
    // Qt may warn on stderr before (XDG_RUNTIME_DIR); the failure is the last line.
    EXPECT_TRUE(failed.err.endsWith(missing + QStringLiteral(" does not exist.\n"))) << failed.err.toStdString();
    EXPECT_TRUE(failed.out.isEmpty());
}

} // namespace
