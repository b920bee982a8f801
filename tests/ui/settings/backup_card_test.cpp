// The settings card "Backup & Recovery" with its dialogs, and the offer made at start-up when the
// keyring has lost the database key. The work behind them is faked here (the backup service has
// tests of its own); with TALLYWICK_SCREENSHOT_DIR set, the dialogs are also rendered to PNG in
// both themes.
#include "ui/ui_fixture.h"

#include "base/app_exception.h"
#include "design_system/app_theme.h"
#include "ui/settings/backup_card.h"
#include "ui/settings/backup_dialog.h"
#include "ui/settings/missing_key_dialog.h"
#include "ui/settings/recovery_code_dialog.h"
#include "ui/settings/settings_content.h"

#include <QCoro/QCoroTimer>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <iostream>

namespace {

// The recovery code every fake source hands out. The display check strips its dashes and strips
// spaces and line breaks from the label, so only the characters and their order must come through
// the dialog's layout.
const QString kCode = QStringLiteral("7KQ2-M4XZ-0A1B-C2D3-E4F5-G6H7-J8K9-MNPQ-RSTV-WXYZ-0123-4567-89AB-CDEF");

// A top-level window holding the whole settings page, so the card is found and used where the page
// places it rather than built on its own.
struct CardWindow {
    explicit CardWindow(UiServices &s, bool dark = false)
    {
        // The page is parented to window, so destroying the CardWindow at the end of a test also
        // deletes the page and the card.
        page = new SettingsScreenContent(s.context, dark, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        showWindow(window, {1000, 900});
        // Looked up by object name after the window is shown. It stays null if the page makes no
        // card under that name, which is why tests assert on it before use.
        card = page->findChild<BackupCard *>(QStringLiteral("settingsBackupCard"));
    }
    QWidget window;
    SettingsScreenContent *page = nullptr;
    BackupCard *card = nullptr;
};

// Searches descendants at any depth by object name and returns null when none matches, so a
// renamed widget fails at the check or the dereference that follows.
template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

/// A backup that takes a moment and reports its progress; records what it was asked.
struct FakeWork {
    // Each run is recorded as "file|folder|passphrase". A backup passes an empty folder, which
    // gives "file||passphrase".
    QStringList calls;
    // When set, the runner throws only after its progress report and its pause, so the dialog
    // meets the failure while it is already busy.
    bool fail = false;
    // The returned lambda captures this, so the FakeWork must outlive any dialog that may still be
    // running the task; each test keeps it on the stack until its scope ends.
    BackupDialog::Runner runner()
    {
        return [this](QString file, QString folder, QByteArray passphrase,
                   BackupProgressFn progress) -> QCoro::Task<BackupOutcome> {
            calls << file + QLatin1Char('|') + folder + QLatin1Char('|') + QString::fromUtf8(passphrase);
            // One report of 524288 of 1048576 bytes (512<<10 and 1<<20), file 1 of 3, which the
            // first test expects to read "512.00 KiB of 1.00 MiB, 1 of 3 files".
            progress({512 << 10, 1 << 20, 1, 3});
            // The 300 ms pause keeps the dialog busy long enough for the Esc check and for the
            // progress polling.
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
            if (fail)
                throw AppException(QStringLiteral("The passphrase is wrong. Nothing was restored."));
            // A restore reports its folder as the place written and a backup reports its file; 3
            // files and 1 MiB become the card's "(3 files, 1.00 MiB)".
            co_return BackupOutcome {folder.isEmpty() ? file : folder, 3, 1 << 20};
        };
    }
};

TEST(BackupCardTest, BackUpAsksForTheSamePassphraseTwiceThenShowsProgressAndTheResult)
{
    UiServices s;
    CardWindow w(s);
    ASSERT_TRUE(w.card);
    EXPECT_EQ(w.card->accessibleName(), QStringLiteral("Backup & Recovery"));
    FakeWork work;
    w.card->setBackupRunner(work.runner());
    // The click opens the backup dialog, which openDialog then returns. Without the click the
    // pointer is null and the test stops.
    QTest::mouseClick(child<QPushButton>(w.card, "backupButton"), Qt::LeftButton);
    BackupDialog *dialog = w.card->openDialog();
    ASSERT_TRUE(dialog);
    // The injected picker stands in for a native file dialog, so the click below fills the path
    // without anyone choosing.
    dialog->setFilePicker([](QWidget *) { return QStringLiteral("/backups/v.twbackup"); });
    QTest::mouseClick(child<QPushButton>(dialog, "chooseBackupFile"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(dialog, "backupFileEdit")->text(), QStringLiteral("/backups/v.twbackup"));

    auto *pass = child<QLineEdit>(dialog, "backupPassphrase");
    auto *repeat = child<QLineEdit>(dialog, "backupPassphraseRepeat");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    const struct {
        const char *first;
        const char *second;
        const char *error;
    } refused[] = {{"short", "short", "at least 8 characters"}, {"long enough one", "long enough two", "differ"}};
    for (const auto &r : refused) {
        pass->setText(QString::fromLatin1(r.first));
        repeat->setText(QString::fromLatin1(r.second));
        dialog->start();
        EXPECT_TRUE(dialog->errorText().contains(QLatin1String(r.error))) << dialog->errorText().toStdString();
        EXPECT_FALSE(dialog->isBusy());
    }
    // Neither refusal reached the runner.
    EXPECT_TRUE(work.calls.isEmpty());

    repeat->setText(QStringLiteral("long enough two"));
    pass->setText(QStringLiteral("long enough two"));
    // Return in the repeat field starts the work just as start() does, now that both fields match.
    QTest::keyClick(repeat, Qt::Key_Return);
    // The dialog is busy right after the key press because the runner is suspended in its 300 ms
    // pause.
    ASSERT_TRUE(dialog->isBusy());
    // Esc does not walk away from work that is writing.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    // Polls for up to 3 s until the runner's single report reaches the dialog's progress text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->progressText().contains(QLatin1String("1 of 3 files")); }, 3000));
    EXPECT_EQ(dialog->progressText(), QStringLiteral("Backing up: 512.00 KiB of 1.00 MiB, 1 of 3 files"));
    // The outcome is reported on the card, not in the dialog, once the runner returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.card->resultText().isEmpty(); }, 5000));
    EXPECT_EQ(work.calls, QStringList {QStringLiteral("/backups/v.twbackup||long enough two")});
    EXPECT_EQ(w.card->resultText(), QStringLiteral("Backup written: /backups/v.twbackup (3 files, 1.00 MiB)."));
}

TEST(BackupCardTest, ARestoredVaultBecomesTheRootFolderAndAFailureStaysInTheDialog)
{
    UiServices s;
    CardWindow w(s);
    FakeWork work;
    // The first run is made to fail, so the error path is checked before the success path on the
    // same dialog.
    work.fail = true;
    w.card->setRestoreRunner(work.runner());
    w.card->openRestore();
    BackupDialog *dialog = w.card->openDialog();
    ASSERT_TRUE(dialog);
    // The restore variant asks for the passphrase once and has no repeat field.
    EXPECT_FALSE(child<QLineEdit>(dialog, "backupPassphraseRepeat"));
    dialog->setFile(QStringLiteral("/backups/v.twbackup"));
    // Starting with a file but no folder is refused with a request for an empty folder.
    dialog->start();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Choose an empty folder to restore into."));
    dialog->setFolder(QStringLiteral("/new/vault"));
    child<QLineEdit>(dialog, "backupPassphrase")->setText(QStringLiteral("whatever"));
    dialog->start();
    // Waits for the failed run to end. The thrown AppException's message becomes the dialog's
    // error text, and the root-folder preference stays unset.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 5000));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("The passphrase is wrong. Nothing was restored."));
    EXPECT_FALSE(s.prefs().getRootDirOverride());

    work.fail = false;
    // The same dialog is retried after the failure. Success makes the restored folder the root
    // override, and the card asks for a restart.
    dialog->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.card->resultText().isEmpty(); }, 5000));
    EXPECT_EQ(s.prefs().getRootDirOverride(), QStringLiteral("/new/vault"));
    EXPECT_TRUE(w.card->resultText().contains(QLatin1String("now the root folder. Restart the app")));
}

TEST(BackupCardTest, TheRecoveryCodeIsShownOnRequestAndSavedAsASheet)
{
    UiServices s;
    CardWindow w(s);
    // Counts requests to the source; one click must ask exactly once.
    int asked = 0;
    w.card->setCodeSource([&asked]() -> QCoro::Task<QString> {
        ++asked;
        co_return kCode;
    });
    EXPECT_FALSE(w.card->codeDialog());
    QTest::mouseClick(child<QPushButton>(w.card, "recoveryCodeButton"), Qt::LeftButton);
    // The source is a coroutine, so the dialog exists only after the event loop has run it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.card->codeDialog() != nullptr; }, 3000));
    RecoveryCodeDialog *dialog = w.card->codeDialog();
    EXPECT_EQ(asked, 1);
    auto *shown = child<QLabel>(dialog, "recoveryCodeText");
    EXPECT_EQ(
        shown->text().remove(QLatin1Char(' ')).remove(QLatin1Char('\n')), QString(kCode).remove(QLatin1Char('-')));
    EXPECT_TRUE(child<QLabel>(dialog, "recoveryNoWayBack")->text().contains(QLatin1String("cannot be recovered")));
    // The sheet goes through the writer it was given; here a real PDF writer is not needed.
    QStringList written;
    // This picker goes on the card's dialog, but saving is exercised on a separately built dialog
    // whose PDF writer records its arguments instead of writing.
    dialog->setPdfPicker([](QWidget *) { return QStringLiteral("/tmp/sheet.pdf"); });
    // The writer returns an empty string, and the dialog then reports the save as done ("Saved to
    // …").
    RecoveryCodeDialog replacement(kCode, [&written](QString path, QString code) -> QCoro::Task<QString> {
        written << path + QLatin1Char('|') + code;
        co_return QString();
    });
    replacement.setPdfPicker([](QWidget *) { return QStringLiteral("/tmp/sheet.pdf"); });
    replacement.savePdf();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replacement.statusText().isEmpty(); }, 3000));
    // The writer receives the picked path and the code with its dashes kept.
    EXPECT_EQ(written, QStringList {QStringLiteral("/tmp/sheet.pdf|") + kCode});
    EXPECT_TRUE(replacement.statusText().startsWith(QLatin1String("Saved to /tmp/sheet.pdf")));

    // Without a key the card says why instead.
    dialog->close();
    // The card drops its pointer once the dialog is gone. Waiting for that keeps the failing
    // request below from meeting the old dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.card->codeDialog() == nullptr; }, 3000));
    w.card->setCodeSource([]() -> QCoro::Task<QString> {
        // Suspends before throwing, so the error arrives through the awaited task rather than at
        // the call.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw AppException(QStringLiteral("The database key is not in the keyring."));
    });
    w.card->showRecoveryCode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.card->resultText().isEmpty(); }, 3000));
    // The card prefixes the exception's message with its own sentence.
    EXPECT_EQ(w.card->resultText(),
        QStringLiteral("The recovery code cannot be shown: The database key is not in the keyring."));
}

TEST(BackupCardTest, TheMissingKeyOfferTakesACodeOrARestoreAndSaysPlainlyWhatIsLostWithout)
{
    UiServices s;
    QWidget window;
    showWindow(window, {1000, 800});
    // Parented to window but deleted explicitly at the end, before window goes out of scope.
    auto *dialog
        = new MissingKeyDialog(s.context, QStringLiteral("/home/me/Documents/Tallywick/tallywick.db"), &window);
    QStringList codes;
    // The runner refuses every code until accept is set, which gives one wrong attempt and then
    // one right one.
    bool accept = false;
    dialog->setCodeRunner([&](QString code) -> QCoro::Task<void> {
        codes << code;
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (!accept)
            throw AppException(QStringLiteral("This is not a recovery code: check every character and try again."));
    });
    dialog->open();
    EXPECT_TRUE(child<QLabel>(dialog, "missingKeyNoWayBack")->text().contains(QLatin1String("cannot be recovered")));
    auto *edit = child<QLineEdit>(dialog, "recoveryCodeEdit");
    // Four characters submitted with Return; the runner's refusal text becomes the status.
    QTest::keyClicks(edit, QStringLiteral("abcd"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->statusText().isEmpty(); }, 3000));
    EXPECT_TRUE(dialog->statusText().startsWith(QLatin1String("This is not a recovery code")));
    accept = true;
    edit->setText(kCode);
    QTest::mouseClick(child<QPushButton>(dialog, "useRecoveryCode"), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->statusText().contains(QLatin1String("back in the keyring")); }, 3000));
    // Both attempts reached the runner, including the four-character one.
    EXPECT_EQ(codes, (QStringList {QStringLiteral("abcd"), kCode}));

    FakeWork work;
    // The restore button opens a nested BackupDialog named "restoreDialog", reachable through
    // restoreDialog().
    dialog->setRestoreRunner(work.runner());
    QTest::mouseClick(child<QPushButton>(dialog, "missingKeyRestore"), Qt::LeftButton);
    ASSERT_TRUE(dialog->restoreDialog());
    EXPECT_EQ(dialog->restoreDialog()->objectName(), QStringLiteral("restoreDialog"));
    delete dialog;
}

// Not a check: the new dialogs and the card as they look, for a person to review.
TEST(BackupCardTest, Screenshots)
{
    // Shots are written only when this variable names a folder, as light_*.png and dark_*.png.
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLYWICK_SCREENSHOT_DIR not set";
    // Each pass builds fresh services and a fresh window. The theme is set both on the services
    // and globally, and reset to light after the loop.
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark_") : QStringLiteral("light_");
        UiServices s;
        if (dark)
            s.theme.toggleTheme();
        AppTheme::apply(dark);
        CardWindow w(s, dark);
        w.card->setCodeSource([]() -> QCoro::Task<QString> { co_return kCode; });
        // Waits 200 ms for layout and painting before grabbing. A finished dialog is reported on
        // stdout instead of saved.
        auto shoot = [&](QWidget *shown, const QString &name) {
            // A dialog that finishes during the wait closes and is deleted.
            const QPointer<QWidget> widget(shown);
            QTest::qWait(200);
            if (!widget) {
                std::cout << "closed before it could be shown: " << QString(theme + name).toStdString() << "\n";
                return;
            }
            EXPECT_TRUE(widget->grab().save(dir + QLatin1Char('/') + theme + name + QStringLiteral(".png")));
        };
        // Focusing the card puts its focus look into the first shot.
        w.page->findChild<QWidget *>(QStringLiteral("settingsBackupCard"))->setFocus();
        // If the page scrolls, the card is brought into view before the shot.
        auto *scroll = w.page->findChild<QScrollArea *>();
        if (scroll)
            scroll->ensureWidgetVisible(w.card);
        shoot(&w.window, QStringLiteral("settings_backup_card"));

        FakeWork work;
        w.card->setBackupRunner(work.runner());
        w.card->openBackup();
        // Held in a QPointer because the dialog may close and be deleted once its run ends.
        QPointer<BackupDialog> backup = w.card->openDialog();
        backup->setFile(QStringLiteral("/home/me/Backups/tallywick-2024-03-14.twbackup"));
        child<QLineEdit>(backup, "backupPassphrase")->setText(QStringLiteral("long enough one"));
        child<QLineEdit>(backup, "backupPassphraseRepeat")->setText(QStringLiteral("long enough one"));
        backup->start();
        (void)QTest::qWaitFor([&] { return backup->progressText().contains(QLatin1String("1 of 3")); }, 2000);
        shoot(backup.data(), QStringLiteral("backup_dialog_running"));
        (void)QTest::qWaitFor([&] { return !backup || !backup->isBusy(); }, 3000);

        // The restore runner fails, so the restore shot shows the wrong-passphrase error.
        work.fail = true;
        w.card->setRestoreRunner(work.runner());
        (void)QTest::qWaitFor([&] { return w.card->openDialog() == nullptr; }, 3000);
        w.card->openRestore();
        QPointer<BackupDialog> restore = w.card->openDialog();
        restore->setFile(QStringLiteral("/media/usb/tallywick-2024-03-14.twbackup"));
        restore->setFolder(QStringLiteral("/home/me/Documents/Tallywick restored"));
        child<QLineEdit>(restore, "backupPassphrase")->setText(QStringLiteral("wrong one"));
        restore->start();
        (void)QTest::qWaitFor([&] { return !restore || !restore->isBusy(); }, 3000);
        // restore may already be null, in which case shoot only prints the name.
        shoot(restore.data(), QStringLiteral("restore_dialog_wrong_passphrase"));
        if (restore)
            restore->close();

        // Same path as the card's button; the code source returns at once.
        w.card->showRecoveryCode();
        (void)QTest::qWaitFor([&] { return w.card->codeDialog() != nullptr; }, 3000);
        shoot(w.card->codeDialog(), QStringLiteral("recovery_code_dialog"));
        if (w.card->codeDialog())
            w.card->codeDialog()->close();

        // Declared after w, so it is destroyed before the window it is parented to.
        MissingKeyDialog missing(s.context, QStringLiteral("/home/me/Documents/Tallywick/tallywick.db"), &w.window);
        missing.open();
        shoot(&missing, QStringLiteral("missing_key_dialog"));
    }
    // Restores the global light theme for tests that run later.
    AppTheme::apply(false);
}

} // namespace
