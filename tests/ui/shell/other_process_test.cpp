// The window follows what another program commits to the same vault (the command-line tool's
// import and audit, another window): a second connection to the same file stands for it. My items,
// the findings view and the Dashboard home show the new state within about a second, in place:
// the chosen document, the page's scroll position and an open dialog stay. Nothing is read again
// while nothing changes. The notification centre follows the other program's saves.
#include "ui/ui_fixture.h"

#include "database/daos/flags_dao.h"
#include "harness/memory_credential_store.h"
#include "platform/settings_key_value_store.h"
#include "services/app/change_follower.h"
#include "services/audit/audit_service.h"
#include "services/documents/file_item_service.h"
#include "services/security/keychain_service.h"
#include "support/test_database.h"
#include "ui/documents/file_item_list_model.h"
#include "ui/documents/file_items_view.h"
#include "ui/documents/my_items_section.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/home/dashboard_home.h"
#include "ui/shell/dashboard_screen.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <iostream>

namespace {

/// Another program on the same vault: its own connection, keyed from its own keyring holding the
/// same key.
struct OtherProgram {
    explicit OtherProgram(TestDatabase &t)
        : store(std::make_shared<MemoryCredentialStore>()),
          keychain(store),
          db(AppDatabaseOptions {{}, [root = t.root()] { return root; }, &keychain}),
          items(db),
          notifications(PrefsService(std::make_shared<MemoryKeyValueStore>()))
    {
        store->setValue(KeychainService::kKeyEntry, t.credentials().values().value(KeychainService::kKeyEntry));
    }
    FileItem import(const QString &root, const QString &name, int cents, QDate service)
    {
        const QString path = root + QStringLiteral("/_BillingDocs/") + service.toString(Qt::ISODate) + u'/' + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stored");
        f.close();
        ParsedFields::Fields read;
        read.provider = QStringLiteral("Maple Grove Clinic");
        read.amountCents = cents;
        const ParsedFields fields(read);
        return TestDatabase::await(items.addItem(FileItem(FileItem::Fields {.id = QString(),
            .name = name,
            .type = FileItem::kindForFileName(name),
            .path = path,
            .serviceDate = service,
            .uploadDate = QDateTime::currentDateTime(),
            .views = 0,
            .rawText = QStringLiteral("text"),
            .parsed = fields,
            .batchId = std::nullopt,
            .batchFileIds = std::nullopt})));
    }
    void audit(const QString &root)
    {
        auto prefs = std::make_shared<MemoryKeyValueStore>();
        prefs->setValue(PrefsService::kRootDirOverride, root);
        TestDatabase::await(AuditService(db, notifications, LocalVaultService(PrefsService(prefs)))
                                .runAudit([](double, const QString &, const QString &) {}));
    }

    std::shared_ptr<MemoryCredentialStore> store;
    KeychainService keychain;
    AppDatabase db;
    FileItemService items;
    NotificationService notifications;
};

class OtherProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.store->setValue(PrefsService::kRootDirOverride, t.root());
        // The window's database is made first; the other program reads its key.
        TestDatabase::await(t.db().ensureOpen());
    }
    void TearDown() override
    {
        screen.reset();
        QTest::qWait(50);
    }
    QStringList displayedNames() const
    {
        QStringList out;
        for (const FileItem &i : screen->displayedItems())
            out << i.name();
        out.sort();
        return out;
    }
    /// How long `done` took to hold, in ms; -1 after five seconds.
    template <typename F> static qint64 timeUntil(F done)
    {
        QElapsedTimer timer;
        timer.start();
        return QTest::qWaitFor(done, 5000) ? timer.elapsed() : -1;
    }

    TestDatabase t;
    UiServices services {std::make_shared<MemoryKeyValueStore>(), &t.db()};
    std::unique_ptr<DashboardScreen> screen;
};

TEST_F(OtherProcessTest, TheWindowFollowsAnotherProgramsImportAndAuditInPlace)
{
    OtherProgram other(t);
    const QDate day(2024, 3, 12);
    for (int i = 0; i < 24; ++i)
        // Pairs of equal amounts on one day: the audit finds double charges.
        other.import(t.root(), QStringLiteral("bill%1.pdf").arg(i, 2, 10, QLatin1Char('0')), 10000 + i / 2, day);

    screen = std::make_unique<DashboardScreen>(services.context);
    showWindow(*screen, {1200, 700});
    screen->_handleRouteSelected(QStringLiteral("my_items"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->displayedItems().size() == 24; }, 10000));
    QPointer<MyItemsSection> section = screen->myItemsSection();
    ASSERT_TRUE(section);

    // The user has scrolled down, chosen a document and opened a dialog.
    FileItemsView *view = section->filesView();
    QScrollBar *page = section->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->maximum() > 200; }, 5000));
    const auto *model = qobject_cast<const FileItemListModel *>(view->model());
    const int chosenRow = model->rowOf(screen->displayedItems().at(5).id());
    view->setCurrentIndex(model->index(chosenRow));
    const QString chosen = model->itemAt(chosenRow)->id();
    QTest::qWait(50);
    page->setValue(200);
    QDialog dialog(screen.get());
    dialog.setWindowTitle(QStringLiteral("An open dialog"));
    dialog.show();

    // Nothing changes: nothing is read again.
    QSignalSpy followed(&services.context.changes(), &ChangeFollower::databaseChanged);
    QTest::qWait(1500);
    EXPECT_EQ(followed.count(), 0);

    // The other program imports: My items shows it within about a second, in place.
    other.import(t.root(), QStringLiteral("new-from-the-tool.pdf"), 4200, day.addDays(1));
    const qint64 importShown = timeUntil([&] { return screen->displayedItems().size() == 25; });
    EXPECT_GE(importShown, 0);
    EXPECT_LE(importShown, 1500);
    EXPECT_TRUE(displayedNames().contains(QStringLiteral("new-from-the-tool.pdf")));
    EXPECT_EQ(screen->myItemsSection(), section.data()) << "the section is updated, not rebuilt";
    QTest::qWait(100);
    EXPECT_EQ(page->value(), 200);
    ASSERT_TRUE(view->currentIndex().isValid());
    EXPECT_EQ(model->itemAt(view->currentIndex().row())->id(), chosen);
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();

    // The other program audits: the findings view shows its findings, without the loading page.
    screen->_handleRouteSelected(QStringLiteral("flags"));
    auto *flags = qobject_cast<FlagsContentWidget *>(screen->currentSection());
    ASSERT_TRUE(flags);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flags->isLoading(); }, 5000));
    EXPECT_TRUE(flags->allFlags().empty());
    other.audit(t.root());
    const std::size_t stored = TestDatabase::await(FlagsDao(other.db).getAllFlags()).size();
    ASSERT_GT(stored, 0u);
    const qint64 auditShown = timeUntil([&] { return flags->allFlags().size() == stored; });
    EXPECT_GE(auditShown, 0);
    EXPECT_LE(auditShown, 1500);
    EXPECT_EQ(screen->currentSection(), flags);

    // The Dashboard home counts what the other program stored.
    screen->_handleRouteSelected(QStringLiteral("dashboard"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->home() && screen->home()->summary().has_value(); }, 5000));
    EXPECT_EQ(screen->home()->summary()->documents(), 25);
    other.import(t.root(), QStringLiteral("later.pdf"), 900, day.addDays(2));
    const qint64 homeShown = timeUntil(
        [&] { return screen->home() && screen->home()->summary() && screen->home()->summary()->documents() == 26; });
    EXPECT_GE(homeShown, 0);
    EXPECT_LE(homeShown, 1500);
    std::cout << "shown after the other program's commit: import " << importShown << " ms, audit " << auditShown
              << " ms, home " << homeShown << " ms\n";
}

TEST(NotificationFollowTest, TheNotificationCentreFollowsAnotherProgramsSavesOnlyWhenTheyChange)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.json"));
    NotificationService window(PrefsService(std::make_shared<SettingsKeyValueStore>(file)));
    NotificationService tool(PrefsService(std::make_shared<SettingsKeyValueStore>(file)));
    QSignalSpy changed(&window, &NotificationService::changed);
    QSignalSpy toasts(&window, &NotificationService::toastStream);

    window.reloadIfStoreChanged();
    EXPECT_EQ(changed.count(), 0) << "nothing saved elsewhere: nothing read";

    tool.pushUploadAndParsingComplete(3);
    // The file's time has a granularity; a later save always shows as a change of size or time.
    window.reloadIfStoreChanged();
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(window.notifications().size(), 1);
    EXPECT_EQ(window.notifications().first().id(), tool.notifications().first().id());
    EXPECT_EQ(window.unreadCount(), 1);
    EXPECT_EQ(toasts.count(), 0) << "the other program showed its own toast";

    window.reloadIfStoreChanged();
    EXPECT_EQ(changed.count(), 1) << "read once per change";

    // The window's own save is no change from elsewhere, and keeps what the tool saved.
    window.markAllAsRead();
    EXPECT_EQ(changed.count(), 2);
    window.reloadIfStoreChanged();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(window.unreadCount(), 0);
}

} // namespace
