// tallywick-cli suggest: the labelled total of a text, from a file or standard input, as JSON.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

CliRun run(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(TALLYWICK_CLI_PATH), args);
    // The input is written and the channel closed before waiting, so a command reading standard
    // input sees its end; with no input, only end-of-file is sent.
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    // A crashed or killed process reports -1 instead of whatever exitCode holds.
    return CliRun {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(SuggestCommandTest, PrintsTheLabelledTotalOrNulls)
{
    QTemporaryDir dir;
    const QString receipt = dir.filePath(QStringLiteral("receipt.txt"));
    QFile file(receipt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // TOTAL 17.80 must win over SUBTOTAL, TAX, CASH and CHANGE: it becomes 1780 cents, the label
    // prints as "Total", and line is the raw source line.
    file.write("CVS/pharmacy #0921\nSUBTOTAL 17.49\nTAX 0.31\nTOTAL 17.80\nCASH 20.00\nCHANGE 2.20\n");
    file.close();

    const CliRun fromFile = run({QStringLiteral("suggest"), receipt});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_EQ(fromFile.out, QStringLiteral("{\"totalCents\":1780,\"label\":\"Total\",\"line\":\"TOTAL 17.80\"}\n"));

    // The stray spaces in "$ 1 ,234.50" still read as 1234.50, which is 123450 cents.
    const CliRun fromInput = run({QStringLiteral("suggest")}, "Statement\nAmount due: $ 1 ,234.50\n");
    EXPECT_EQ(fromInput.exitCode, 0);
    EXPECT_EQ(fromInput.out,
        QStringLiteral("{\"totalCents\":123450,\"label\":\"Amount due\",\"line\":\"Amount due: $ 1 ,234.50\"}\n"));

    // An unlabelled amount and a phone number give three nulls, still with exit code 0.
    const CliRun none = run({QStringLiteral("suggest")}, "Office visit $120.00\nCall (217) 555-0148\n");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, QStringLiteral("{\"totalCents\":null,\"label\":null,\"line\":null}\n"));

    const CliRun missing = run({QStringLiteral("suggest"), dir.filePath(QStringLiteral("gone.txt"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Cannot read file: "))) << missing.err.toStdString();
}

} // namespace
