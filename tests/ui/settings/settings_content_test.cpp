// The settings page: root folder choice and reset with their messages, and replaying the slides.
#include "ui/ui_fixture.h"

#include "base/app_exception.h"
#include "design_system/app_theme.h"
#include "services/app/onboarding_service.h"
#include "services/vault/local_vault_service.h"
#include "ui/notifications/app_notice.h"
#include "ui/onboarding/slides_onboarding.h"
#include "ui/settings/settings_content.h"
#include "ui/settings/vault_check_card.h"

#include <QCoro/QCoroTimer>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

struct SettingsWindow {
    explicit SettingsWindow(UiServices &s) : services(s)
    {
        // The second argument is passed as false, and the page is parented to the window, so the
        // window's destruction deletes it along with the layout.
        page = new SettingsScreenContent(s.context, false, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        showWindow(window, {1000, 760});
    }
    // The label is dereferenced without a null check, so the test crashes rather than fails if no
    // child is named rootFolderPath.
    QString shownPath() const { return page->findChild<QLabel *>(QStringLiteral("rootFolderPath"))->text(); }
    QString notice() const
    {
        // The notice is searched for under the whole window, not only the page. With no AppNotice
        // present the result is an empty string, which is what the tests that expect no message
        // compare against.
        auto *n = window.findChild<AppNotice *>(QStringLiteral("appNotice"));
        return n ? n->text() : QString();
    }
    void click(const char *name)
    {
        // Buttons are found by object name. A missing name passes a null widget to mouseClick.
        QTest::mouseClick(page->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    UiServices &services;
    // The window is declared after the services reference and before the page pointer. It owns the
    // page and all of its children for the lifetime of the SettingsWindow.
    QWidget window;
    SettingsScreenContent *page;
};

TEST(SettingsContentTest, ShowsTheDefaultRootThenAChosenExistingFolder)
{
    UiServices s;
    QTemporaryDir chosen;
    // The picker stands in for the folder dialog. It captures chosen by reference, and chosen
    // outlives the window because it is declared first.
    s.context.setFolderPicker([&](QWidget *) { return chosen.path(); });
    SettingsWindow w(s);
    // With no override stored, the label shows LocalVaultService's default root.
    EXPECT_EQ(w.shownPath(), LocalVaultService::defaultRootDir());
    w.click("changeRootFolderButton");
    EXPECT_EQ(s.prefs().getRootDirOverride(), std::optional<QString>(chosen.path()));
    EXPECT_EQ(w.shownPath(), chosen.path());
    EXPECT_EQ(w.notice(), QStringLiteral("Root folder updated. Restart the app for changes to take effect."));
}

// Two picker answers are tried: a path that was never created inside a temporary folder, and an
// empty string as for a cancelled dialog. Neither may store an override, change the label or show
// a notice.
TEST(SettingsContentTest, MissingCancelledOrEmptyFolderChangesNothing)
{
    QTemporaryDir gone;
    const QString vanished = gone.path() + QStringLiteral("/removed-while-open");
    // Each round builds fresh services and a fresh window, so nothing stored in the first round
    // can affect the second.
    for (const QString &answer : {vanished, QString()}) {
        UiServices s;
        s.context.setFolderPicker([&](QWidget *) { return answer; });
        SettingsWindow w(s);
        const QString before = w.shownPath();
        w.click("changeRootFolderButton");
        // The answer is streamed into the failure message to tell which round failed.
        EXPECT_EQ(s.prefs().getRootDirOverride(), std::nullopt) << answer.toStdString();
        EXPECT_EQ(w.shownPath(), before);
        EXPECT_EQ(w.notice(), QString());
    }
}

TEST(SettingsContentTest, ResetRemovesTheOverrideAndSaysSoEvenWithoutOne)
{
    // Reset must clear the override and show the same message whether or not an override was
    // stored.
    for (bool hadOverride : {true, false}) {
        UiServices s;
        QTemporaryDir chosen;
        // The override is stored before the window is built, so the page shows it from its first
        // paint.
        if (hadOverride)
            s.prefs().setRootDirOverride(chosen.path());
        SettingsWindow w(s);
        EXPECT_EQ(w.shownPath(), hadOverride ? chosen.path() : LocalVaultService::defaultRootDir());
        w.click("resetRootFolderButton");
        EXPECT_EQ(s.prefs().getRootDirOverride(), std::nullopt);
        EXPECT_EQ(w.shownPath(), LocalVaultService::defaultRootDir());
        EXPECT_EQ(w.notice(), QStringLiteral("Root folder reset to default."));
    }
}

TEST(SettingsContentTest, FailedStoreShowsTheFailureAndKeepsTheCurrentFolder)
{
    // Both buttons get the same failing-store check, each in its own round with fresh services.
    for (const char *button : {"changeRootFolderButton", "resetRootFolderButton"}) {
        UiServices s;
        QTemporaryDir current;
        QTemporaryDir chosen;
        // The current override is written while writes still succeed. Only the click's write is
        // made to fail.
        s.prefs().setRootDirOverride(current.path());
        s.context.setFolderPicker([&](QWidget *) { return chosen.path(); });
        SettingsWindow w(s);
        // Failing writes are switched on after the window is built, so the page's construction is
        // unaffected.
        s.store->setFailWrites(true);
        w.click(button);
        EXPECT_EQ(s.prefs().getRootDirOverride(), std::optional<QString>(current.path())) << button;
        EXPECT_EQ(w.shownPath(), current.path()) << button;
        const QString notice = w.notice();
        // Only the start and end of the message are fixed, so the middle may differ between
        // changing and resetting.
        EXPECT_TRUE(notice.startsWith(QStringLiteral("Could not "))) << notice.toStdString();
        EXPECT_TRUE(notice.endsWith(QStringLiteral("The current folder is kept."))) << notice.toStdString();
        auto *shown = w.window.findChild<AppNotice *>(QStringLiteral("appNotice"));
        ASSERT_TRUE(shown);
        // In the error colour (deep enough for its white text), not the neutral one of the success messages.
        const QColor error = AppNotice::readableBehindWhite(AppTheme::colour(AppPalette::errorRed));
        // The style sheet is matched against the colour's #AARRGGBB text.
        EXPECT_TRUE(shown->styleSheet().contains(error.name(QColor::HexArgb))) << shown->styleSheet().toStdString();
    }
}

TEST(SettingsContentTest, ReplayingTheSlidesReturnsToTheSettings)
{
    UiServices s;
    // Both onboarding flags are set first, so the window opens on the settings and the test can
    // see which flag the replay clears.
    OnboardingService(s.prefs()).setFirstRunCompleted();
    OnboardingService(s.prefs()).setWalkthroughCompleted();
    SettingsWindow w(s);
    auto *row = w.page->findChild<QWidget *>(QStringLiteral("replaySlidesRow"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    // The flag is absent while the slides are open, so quitting now brings them back.
    EXPECT_FALSE(OnboardingService(s.prefs()).isFirstRunCompleted());
    EXPECT_TRUE(OnboardingService(s.prefs()).isWalkthroughCompleted());
    // A QPointer turns the replay page's deletion into a null value instead of a dangling pointer.
    QPointer<SlidesOnboardingWrapper> replay = w.page->replayPage();
    ASSERT_TRUE(replay);
    EXPECT_TRUE(replay->isVisible());
    // The replay page covers the whole window, not just the settings page.
    EXPECT_EQ(replay->geometry(), w.window.rect());
    SlidesOnboarding *slides = replay->slides();
    // Next is clicked until the last index, size minus one. The extra click on the last slide is
    // the one that finishes the replay.
    while (slides->currentIndex() < SlidesOnboarding::slides().size() - 1)
        QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
    QTest::mouseClick(slides->nextButton(), Qt::LeftButton);
    // The page may be deleted later than the click, so its disappearance is polled for up to a
    // second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return replay.isNull(); }, 1000));
    EXPECT_TRUE(OnboardingService(s.prefs()).isFirstRunCompleted());
    EXPECT_TRUE(w.page->isVisible());
}

TEST(SettingsContentTest, VaultCheckAndRepairRunWithoutBlockingAndSayWhatTheyFoundAndDid)
{
    UiServices s;
    SettingsWindow w(s);
    auto *card = w.page->findChild<VaultCheckCard *>(QStringLiteral("settingsVaultCheckCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Vault Check"));
    QList<bool> calls;
    // The runner is called with true for a repair and false for a check. The calls list records
    // each run in order.
    card->setRunner([&calls](bool repair) -> QCoro::Task<VaultCheckReport> {
        calls << repair;
        // The 30 ms pause keeps the run going long enough for the busy state and the second click
        // to be observed.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        VaultCheckReport r;
        r.integrity = QStringLiteral("ok");
        r.integrityOk = true;
        r.keyStatus = QStringLiteral("present");
        if (repair)
            r.actions << QStringLiteral("Filed /v/_BillingDocs/2024-03-15/scan.pdf back as document 7 of 2024-03-15");
        else
            r.orphanFiles << QStringLiteral("/v/_BillingDocs/2024-03-15/scan.pdf");
        co_return r;
    });

    w.click("checkVaultButton");
    // The window stays live while the check runs; a second click meanwhile starts nothing.
    EXPECT_TRUE(card->isBusy());
    EXPECT_EQ(card->resultText(), QStringLiteral("Checking…"));
    // This click lands while the check is still running. The calls list checked further on shows
    // it started no run.
    w.click("checkVaultButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isBusy(); }, 3000));
    // With one orphan file in the report, the message uses the singular form.
    EXPECT_EQ(card->resultText(), QStringLiteral("1 file belongs to no document. Repair files them back."));

    w.click("repairVaultButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isBusy(); }, 3000));
    // The repair report lists one action and no orphans, with integrity ok. The result is the
    // action line followed by the all-in-order sentence, joined by a newline.
    EXPECT_EQ(card->resultText(),
        QStringLiteral("Filed /v/_BillingDocs/2024-03-15/scan.pdf back as document 7 of 2024-03-15\n"
                       "Everything is in order: the database is intact, every document has its file and every "
                       "file its document."));
    // Exactly one check and one repair ran, so the click made while busy added nothing.
    EXPECT_EQ(calls, (QList<bool> {false, true}));
    // The card grows with its result: no wrapped text is cut, the description above it included.
    QTest::qWait(50);
    for (auto *label : card->findChildren<QLabel *>()) {
        if (label->wordWrap() && label->isVisible()) {
            // A wrapped label is cut when its height is below what heightForWidth needs for its
            // current width.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
    // A screenshot is saved only when the variable names a non-empty folder.
    if (const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR"); !dir.isEmpty())
        card->grab().save(dir + QStringLiteral("/vault_check_after_repair.png"));
}

TEST(SettingsContentTest, VaultCheckThatFailsSaysWhy)
{
    UiServices s;
    SettingsWindow w(s);
    auto *card = w.page->findChild<VaultCheckCard *>(QStringLiteral("settingsVaultCheckCard"));
    ASSERT_TRUE(card);
    card->setRunner([](bool) -> QCoro::Task<VaultCheckReport> {
        // The exception is thrown after a suspension, as it would be from a real asynchronous run.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw AppException(QStringLiteral("The keyring is locked"));
    });
    w.click("checkVaultButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isBusy(); }, 3000));
    // The card puts "The check failed: " in front of the exception's text, which here includes the
    // "Exception: " prefix.
    EXPECT_EQ(card->resultText(), QStringLiteral("The check failed: Exception: The keyring is locked"));
}

} // namespace

// This test lies outside the anonymous namespace but uses the same SettingsWindow helper.
TEST(SettingsContentTest, AlwaysUseOcrSwitchIsStoredAndShownAgain)
{
    UiServices s;
    {
        SettingsWindow w(s);
        auto *toggle = w.page->findChild<QAbstractButton *>(QStringLiteral("alwaysUseOcrSwitch"));
        ASSERT_TRUE(toggle);
        EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Always use OCR"));
        EXPECT_FALSE(toggle->isChecked()) << "the text layer is used unless the user says otherwise";
        EXPECT_FALSE(s.prefs().getAlwaysUseOcr());
        toggle->setFocus();
        // The switch is toggled by the keyboard, and the preference must be stored at once, not
        // when the window closes.
        QTest::keyClick(toggle, Qt::Key_Space);
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_TRUE(s.prefs().getAlwaysUseOcr());
    }
    SettingsWindow again(s);
    // A new window over the same prefs must read the stored value back.
    EXPECT_TRUE(again.page->findChild<QAbstractButton *>(QStringLiteral("alwaysUseOcrSwitch"))->isChecked());
}
