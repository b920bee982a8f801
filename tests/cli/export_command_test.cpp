// Runs the real tallywick-cli binary; a refused date never reaches the store.
#include "support/keyring_vault.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

TEST(ExportCommand, DateThatIsNotACalendarDayIsAUsageError)
{
    // Without a session bus the tool has no credential store to key its vault with, so the test is
    // skipped rather than failed.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    QTemporaryDir vault;
    ASSERT_TRUE(vault.isValid());
    QString made;
    // The vault is prepared before any run; on failure, made holds the text streamed after the
    // assertion.
    ASSERT_TRUE(makeKeyringVault(vault.path(), &made)) << made.toStdString();
    // Each string must be refused: an unpadded month and day, an out-of-range month and day, 29
    // February in a non-leap year, month zero, a two-digit year, trailing or leading junk, and the
    // empty string.
    for (const char *date :
        {"2024-6-2", "2024-13-45", "2023-02-29", "2024-00-10", "24-01-01", "2024-01-01x", " 2024-01-01", ""}) {
        QProcess p;
        p.start(QStringLiteral(TALLYWICK_CLI_PATH),
            {QStringLiteral("--vault"), vault.path(), QStringLiteral("export"), QStringLiteral("--date"),
                QString::fromUtf8(date)});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Exit code 2 marks a usage error, apart from the 1 the tool gives a failed run.
        EXPECT_EQ(p.exitCode(), 2) << date << err.toStdString();
        EXPECT_TRUE(err.startsWith(QStringLiteral("tallywick-cli export: Not a date in the form YYYY-MM-DD: ")
            + QString::fromUtf8(date) + QLatin1Char('\n')))
            << date << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Usage: tallywick-cli export"))) << date << err.toStdString();
    }
    // An empty _Summaries directory shows that no date in the loop led to an export being written.
    EXPECT_TRUE(QDir(vault.path() + QStringLiteral("/_Summaries")).entryList(QDir::Files).isEmpty());
}
