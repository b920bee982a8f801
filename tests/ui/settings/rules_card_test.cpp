// The settings card "Coding rules": listing the rule files with their facts, adding and removing
// one, names and roles for assistive technology, and its look in both themes.
#include "ui/ui_fixture.h"

#include "design_system/app_theme.h"
#include "services/vault/local_vault_service.h"
#include "support/code_pair_edit_files.h"
#include "ui/settings/rules_card.h"
#include "ui/settings/settings_content.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using CodePairEditFiles::Row;

QByteArray sampleEdits()
{
    // Two code-pair rows sharing the first code. b copies a and then changes the second code and
    // the effective date, so the card's summary spans a's date to b's.
    Row a;
    a.code1 = QStringLiteral("20001");
    a.code2 = QStringLiteral("20002");
    a.effective = QStringLiteral("19960101");
    Row b = a;
    b.code2 = QStringLiteral("20003");
    b.effective = QStringLiteral("20240401");
    b.indicator = '1';
    return CodePairEditFiles::text({a, b});
}

struct CardWindow {
    // The root override is set first, so the rules folder that LocalVaultService resolves lies
    // inside the temporary root.
    explicit CardWindow(UiServices &s) : services(s)
    {
        s.prefs().setRootDirOverride(root.path());
        rules = LocalVaultService(s.prefs()).getRulesDir();
    }
    // The card is built only here, so a test can write rule files into rules before the first
    // scan.
    void open(bool dark = false)
    {
        card = new RulesCard(services.context, dark, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(card);
        layout->addStretch(1);
        showWindow(window, {800, 640});
        // Waits for the card's first scan of the folder to finish.
        settle();
    }
    void settle()
    {
        // Allows up to 20 s. A failed ASSERT here returns only from this helper, and the test
        // continues after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isBusy(); }, 20000));
    }
    // Collects the texts of labels with that object name that are visible within the card; hidden
    // labels with the same name are left out.
    QStringList shown(const char *objectName) const
    {
        QStringList out;
        for (auto *l : card->findChildren<QLabel *>(QString::fromLatin1(objectName)))
            if (l->isVisibleTo(card))
                out << l->text();
        return out;
    }
    // Finds the visible Remove button whose accessible name is "Remove " plus the file name, or
    // null.
    QPushButton *remove(const QString &name) const
    {
        for (auto *b : card->findChildren<QPushButton *>(QStringLiteral("removeRuleFileButton")))
            if (b->accessibleName() == QStringLiteral("Remove ") + name && b->isVisibleTo(card))
                return b;
        return nullptr;
    }

    UiServices &services;
    // Destroyed after window, so the temporary root and its rule files go away only once the card
    // is gone.
    QTemporaryDir root;
    QString rules;
    QWidget window;
    RulesCard *card = nullptr;
};

} // namespace

TEST(RulesCardTest, ListsEachFileWithItsFactsAndNamesTheUnreadable)
{
    UiServices s;
    CardWindow w(s);
    // Three files: a valid edits archive, a one-row CSV, and a ".zip" that is not an archive.
    CodePairEditFiles::writeZip(
        QDir(w.rules).filePath(QStringLiteral("edits.zip")), {{QStringLiteral("edits.txt"), sampleEdits()}});
    CodePairEditFiles::writeFile(QDir(w.rules).filePath(QStringLiteral("mine.csv")), "A100,B200\n");
    CodePairEditFiles::writeFile(QDir(w.rules).filePath(QStringLiteral("broken.zip")), "not a zip");
    w.open();
    // Sorted because this test does not depend on the order of the listing.
    QStringList names = w.shown("ruleFileName");
    names.sort();
    EXPECT_EQ(
        names, (QStringList {QStringLiteral("broken.zip"), QStringLiteral("edits.zip"), QStringLiteral("mine.csv")}));
    QStringList facts = w.shown("ruleFileFacts");
    facts.sort();
    ASSERT_EQ(facts.size(), 3);
    // Sorting puts "CSV", "Code-pair" and "Could not be read" in that order.
    EXPECT_EQ(facts[0], QStringLiteral("CSV rules · 1 row"));
    EXPECT_EQ(facts[1], QStringLiteral("Code-pair edits · 2 rows · effective 1996-01-01 to 2024-04-01"));
    EXPECT_TRUE(facts[2].startsWith(
        QStringLiteral("Could not be read: Error parsing broken.zip: Exception: Not a readable zip archive")))
        << facts[2].toStdString();

    // Names and roles as assistive technology reads them; Tab walks the Remove buttons, then Add.
    EXPECT_EQ(w.card->accessibleName(), QStringLiteral("Coding rules"));
    auto *add = w.card->findChild<QPushButton *>(QStringLiteral("addRuleFileButton"));
    ASSERT_TRUE(add);
    // Every button, visible or not, must report the button role and a non-empty name.
    for (QPushButton *b : w.card->findChildren<QPushButton *>()) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
    }
    // Children come in creation order, which is the rows' order.
    QStringList expected;
    // Buttons come back in creation order, which the test takes as the rows' order, followed by
    // Add.
    for (QPushButton *b : w.card->findChildren<QPushButton *>(QStringLiteral("removeRuleFileButton")))
        if (b->isVisibleTo(w.card))
            expected << b->accessibleName();
    expected << QStringLiteral("Add Rule File");
    // Three Remove buttons plus Add.
    ASSERT_EQ(expected.size(), 4);
    // mid(7) strips "Remove " to recover the file name for the lookup.
    QWidget *step = w.remove(expected[0].mid(7));
    ASSERT_TRUE(step);
    QStringList order;
    // Follows the focus chain, skipping hidden widgets and those without tab focus. The size cap
    // stops a cyclic chain from looping forever.
    while (step && order.size() < expected.size()) {
        order << step->accessibleName();
        do
            step = step->nextInFocusChain();
        while (step && (!step->isVisible() || !(step->focusPolicy() & Qt::TabFocus)));
    }
    EXPECT_EQ(order, expected);
}

TEST(RulesCardTest, AddsPickedFilesSayingWhyOneWasNotAddedThenRemovesOne)
{
    UiServices s;
    QTemporaryDir downloads;
    const QString zip = downloads.filePath(QStringLiteral("edits.zip"));
    CodePairEditFiles::writeZip(zip, {{QStringLiteral("edits.txt"), sampleEdits()}});
    const QString pdf = downloads.filePath(QStringLiteral("bill.pdf"));
    CodePairEditFiles::writeFile(pdf, "%PDF-1.4");
    // The picker ignores its filter and returns both files, so the card itself must refuse the PDF
    // by its extension.
    s.context.setFilePicker([&](QWidget *, QStringList) -> QCoro::Task<QStringList> {
        co_return QStringList {zip, pdf};
    });
    CardWindow w(s);
    w.open();
    EXPECT_EQ(
        w.card->statusText(), QStringLiteral("No rule files yet. The audit's rules check finds nothing to apply."));

    // One click adds the archive and refuses the PDF, and the status reports both on two lines.
    QTest::mouseClick(w.card->findChild<QPushButton *>(QStringLiteral("addRuleFileButton")), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(w.card->statusText(),
        QStringLiteral("Added edits.zip: Code-pair edits · 2 rows · effective 1996-01-01 to 2024-04-01\n"
                       "Not added: bill.pdf is not a rule file (rule files end in .csv, .json, .txt or .zip)"));
    // An added file is copied into the rules folder under its own name.
    EXPECT_TRUE(QFileInfo::exists(QDir(w.rules).filePath(QStringLiteral("edits.zip"))));
    EXPECT_EQ(w.shown("ruleFileName"), QStringList {QStringLiteral("edits.zip")});

    // Cancelled first, then confirmed.
    bool answer = false;
    QStringList asked;
    // Each confirmation is recorded, and the returned answer decides whether removal goes ahead.
    w.card->setConfirm([&](QWidget *, QString name) -> QCoro::Task<bool> {
        asked << name;
        co_return answer;
    });
    // The first answer is false, so the file must survive.
    QTest::mouseClick(w.remove(QStringLiteral("edits.zip")), Qt::LeftButton);
    w.settle();
    EXPECT_TRUE(QFileInfo::exists(QDir(w.rules).filePath(QStringLiteral("edits.zip"))));
    answer = true;
    QTest::mouseClick(w.remove(QStringLiteral("edits.zip")), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(asked, (QStringList {QStringLiteral("edits.zip"), QStringLiteral("edits.zip")}));
    EXPECT_FALSE(QFileInfo::exists(QDir(w.rules).filePath(QStringLiteral("edits.zip"))));
    EXPECT_EQ(w.card->statusText(), QStringLiteral("Removed edits.zip."));
    EXPECT_TRUE(w.shown("ruleFileName").isEmpty());
}

TEST(RulesCardTest, IsOnTheSettingsPage)
{
    UiServices s;
    QTemporaryDir root;
    // Points the rules folder into a temporary root, so the page's card scans an empty folder.
    s.prefs().setRootDirOverride(root.path());
    QWidget window;
    auto *page = new SettingsScreenContent(s.context, false, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(page);
    showWindow(window, {1000, 760});
    EXPECT_TRUE(page->findChild<RulesCard *>(QStringLiteral("settingsRulesCard")));
}

// Writes the card in both themes to PNG files when TALLYWICK_SCREENSHOT_DIR names a folder.
TEST(RulesCardTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("TALLYWICK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLYWICK_SCREENSHOT_DIR not set";
    for (bool dark : {false, true}) {
        UiServices s;
        if (dark)
            s.theme.toggleTheme();
        AppTheme::apply(dark);
        CardWindow w(s);
        CodePairEditFiles::writeZip(QDir(w.rules).filePath(QStringLiteral("invented-ptp-edits-2026q4.zip")),
            {{QStringLiteral("edits.txt"), sampleEdits()}});
        CodePairEditFiles::writeFile(QDir(w.rules).filePath(QStringLiteral("my-pairs.csv")), "A100,B200\nC300,D400\n");
        CodePairEditFiles::writeFile(QDir(w.rules).filePath(QStringLiteral("old-download.zip")), "not a zip");
        // The whole page is built on w.window instead of calling open(), so the shot shows the
        // card as the page styles it.
        auto *page = new SettingsScreenContent(s.context, dark, &w.window);
        auto *layout = new QVBoxLayout(&w.window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        showWindow(w.window, {1000, 1500});
        auto *card = page->findChild<RulesCard *>(QStringLiteral("settingsRulesCard"));
        ASSERT_TRUE(card);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isBusy(); }, 20000));
        // An extra pause for painting after the scan ends.
        QTest::qWait(300);
        QDir().mkpath(dir);
        // Grabs only the card, not the page around it.
        EXPECT_TRUE(card->grab().save(dir + (dark ? QStringLiteral("/dark") : QStringLiteral("/light"))
            + QStringLiteral("_settings_rules_card.png")));
    }
    AppTheme::apply(false);
}

// Runs only when TALLYWICK_LIVE_RULES_CARD names a folder: the settings page with three rule files
// stays open until a file named "done" appears there (or a minute passes), for a screen reader's check.
TEST(RulesCardLive, ShowUntilToldToStop)
{
    // Runs only when this variable names a folder, which is also where "ready" and "done" live.
    const QString dir = qEnvironmentVariable("TALLYWICK_LIVE_RULES_CARD");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLYWICK_LIVE_RULES_CARD not set";
    QDir().mkpath(dir);
    UiServices s;
    CardWindow w(s);
    CodePairEditFiles::writeZip(
        QDir(w.rules).filePath(QStringLiteral("edits.zip")), {{QStringLiteral("edits.txt"), sampleEdits()}});
    CodePairEditFiles::writeFile(QDir(w.rules).filePath(QStringLiteral("mine.csv")), "A100,B200\n");
    CodePairEditFiles::writeFile(QDir(w.rules).filePath(QStringLiteral("broken.zip")), "not a zip");
    w.window.setWindowTitle(QStringLiteral("Coding rules check"));
    w.open();
    const QString done = QDir(dir).filePath(QStringLiteral("done"));
    // Removes a "done" left from an earlier run, so the wait does not end at once.
    QFile::remove(done);
    // An empty "ready" file tells whoever watches the folder that the window is up; the temporary
    // QFile closes it at once.
    QFile(QDir(dir).filePath(QStringLiteral("ready"))).open(QIODevice::WriteOnly);
    (void)QTest::qWaitFor([&] { return QFile::exists(done); }, 60000);
}
