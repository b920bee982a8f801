// Runs the real tallywick-cli binary; it keys its database through the system's credential store,
// so this needs a session keyring (scripts/test provides one).
#include "platform/settings_key_value_store.h"
#include "services/app/notification_service.h"
#include "support/keyring_vault.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the CLI's audit command with standard input on the null device, so any read gets end of
// file instead of waiting, and allows up to 60 seconds. It expects "Audit complete" on standard
// output, printing standard error when that is missing, and returns the exit code for the caller
// to assert.
int runAudit(const QString &vault)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(TALLYWICK_CLI_PATH), {QStringLiteral("--vault"), vault, QStringLiteral("audit")});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Audit complete")))
        << out.toStdString() << p.readAllStandardError().toStdString();
    return p.exitCode();
}

// Reads the stored notifications back through a new NotificationService over a new settings store
// and returns their titles in the order the service lists them.
QStringList storedTitles()
{
    // The tool and this test share the test's temporary configuration folder.
    NotificationService reader(PrefsService(std::make_shared<SettingsKeyValueStore>()));
    QStringList titles;
    for (const auto &n : reader.notifications())
        titles << n.title();
    return titles;
}

TEST(AuditCommandTest, RunsAddToTheStoredNotificationsInsteadOfReplacingThem)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a credential store (DBUS_SESSION_BUS_ADDRESS); run through scripts/test";
    QTemporaryDir vault;
    QString made;
    ASSERT_TRUE(makeKeyringVault(vault.path(), &made)) << made.toStdString();
    {
        // The writer is scoped so it is destroyed before the first CLI run starts.
        NotificationService writer(PrefsService(std::make_shared<SettingsKeyValueStore>()));
        writer.push(AppNotification(QStringLiteral("seed"), QStringLiteral("Earlier upload"), QStringLiteral("kept"),
            NotificationChannel::uploads, NotificationPriority::normal, QDateTime::currentDateTime()));
    }
    ASSERT_EQ(runAudit(vault.path()), 0);
    ASSERT_EQ(runAudit(vault.path()), 0);
    const QStringList titles = storedTitles();
    // One seeded notification plus one per audit run makes 3; a run that replaced the stored list
    // would leave fewer. The seed comes last and an audit's title first, so the list reads newest
    // first.
    ASSERT_EQ(titles.size(), 3) << titles.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(titles.last(), QStringLiteral("Earlier upload"));
    EXPECT_EQ(titles.first(), QStringLiteral("Audit complete"));
}

} // namespace
