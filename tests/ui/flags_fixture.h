/*
 * Sets up a findings view test over a temporary encrypted store and runs the real view in a
 * window. Tests first insert visits, bills and flags straight through the table layer, then call
 * open(). open() builds the view, swaps its confirm, URL, print and preview hooks for lambdas that
 * record into the string lists, and waits for the first load. A test sets answer before an action
 * to choose what the confirm hook reports, calls settle() after the action, and then reads asked,
 * opened, printed, previews or notices().
 */
#pragma once

// Shared by the findings view's tests: the real view over a real encrypted store in a temporary
// vault, with its dialogs answered by the test.

#include "eventually.h"
#include "ui_fixture.h"

#include "database/tables.h"
#include "services/audit/findings_controller.h"
#include "services/vault/local_vault_service.h"
#include "support/test_database.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/notifications/action_notice.h"

#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

// One flag row to insert. By default it is created at noon on 10 March 2024 and points at bill id
// 1, so a test that wants it tied to a bill from addBill must pass that bill's id.
struct FlagSpec {
    QString type;
    std::optional<QString> details;
    QDateTime createdAt = QDateTime(QDate(2024, 3, 10), QTime(12, 0));
    qint64 billId = 1;
};

class FlagsFixture : public ::testing::Test {
protected:
    // The constructor body runs after every member is built, so only later reads of prefs see
    // t.root() as the root directory.
    FlagsFixture() { services.prefs().setRootDirOverride(t.root()); }

    AppDatabase &db() { return t.db(); }

    qint64 addBill(const QString &date = QStringLiteral("2024-03-07"),
        std::optional<QString> provider = QStringLiteral("City Clinic"), std::optional<qint64> cents = 12500)
    {
        // The counter makes each path unique (bill-1.pdf, bill-2.pdf, ...), so every bill gets its
        // own source path.
        const QString path = QStringLiteral("/vault/bill-%1.pdf").arg(++bills);
        return TestDatabase::await(db().run([=](SqlConnection &c) {
            // A visit row is added only when scalar finds no visit with this date and returns
            // monostate, so two bills on one date share a single visit.
            if (std::holds_alternative<std::monostate>(
                    c.scalar(QStringLiteral("SELECT 1 FROM visits_local WHERE date_full = ?"), {SqlValue(date)}))) {
                VisitsLocalCompanion v;
                v.dateFull = date;
                Tables::insertVisit(c, v);
            }
            BillsLocalCompanion row;
            row.visitDateFull = date;
            row.provider = provider;
            row.amountCents = cents;
            row.sourcePath = path;
            return Tables::insertBill(c, row);
        }));
    }

    // Returns the id from insertFlag. The score is always 0.5, because these tests vary only type,
    // details, date and bill.
    qint64 addFlag(const FlagSpec &f)
    {
        return TestDatabase::await(db().run([f](SqlConnection &c) {
            FlagsLocalCompanion row;
            row.billId = f.billId;
            row.flagType = f.type;
            row.score = 0.5;
            row.detailsJson = f.details;
            row.createdAt = f.createdAt;
            return Tables::insertFlag(c, row);
        }));
    }

    // Inserts every row in one transaction and discards the ids. Use addFlag when a test needs an
    // id back.
    void addFlags(const std::vector<FlagSpec> &flags)
    {
        TestDatabase::await(db().transaction([flags](SqlConnection &c) {
            for (const auto &f : flags) {
                FlagsLocalCompanion row;
                row.billId = f.billId;
                row.flagType = f.type;
                row.score = 0.5;
                row.detailsJson = f.details;
                row.createdAt = f.createdAt;
                Tables::insertFlag(c, row);
            }
        }));
    }

    /// Makes and shows the view in a window of the given width, and waits for the first load.
    FlagsContentWidget &open(int width = 1280, int height = 860)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new FlagsContentWidget(services.context, findings, window.get());
        // Records "title|text" for each question and answers at once with the current value of
        // answer, so the flow goes on without a dialog.
        view->setConfirm([this](QWidget *, const QString &title, const QString &text, std::function<void(bool)> done) {
            asked << title + QStringLiteral("|") + text;
            done(answer);
        });
        // Stores only the local file path, so tests compare against file paths rather than URLs.
        view->setUrlOpener([this](const QUrl &url) { opened << url.toLocalFile(); });
        view->setPrinter([this](QWidget *, const QString &path) { printed << path; });
        view->setFilePreviewOpener([this](const QStringList &paths, const QString &title, QWidget *) {
            previews << (title + QStringLiteral(": ") + paths.join(QLatin1Char(',')));
        });
        layout->addWidget(view);
        window->resize(width, height);
        window->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this function
        // returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return *view;
    }

    /// Waits until loads and filter passes have been shown.
    void settle()
    {
        // Fails the test if the view is still loading when the limit passes. The short wait and
        // processEvents then let queued repaints and filter updates run.
        ASSERT_EVENTUALLY_WITHIN(!view->isLoading(), 10000);
        QTest::qWait(30);
        QCoreApplication::processEvents();
    }

    QString notices() const
    {
        // Returns an empty string when no notice is showing in the window.
        auto *n = ActionNotice::current(window.get());
        return n ? n->text() : QString();
    }

    UiServices services;
    TestDatabase t;
    // Declared after services and t, so both exist when this initializer uses them. Moving these
    // members would break that order.
    FindingsController findings {&t.db(), services.notifications, LocalVaultService(services.prefs())};
    std::unique_ptr<QWidget> window;
    // The window owns the view as its child, so this pointer dangles once window is reset.
    FlagsContentWidget *view = nullptr;
    int bills = 0;
    // Defaults to confirming, so a test must set it to false to see a refusal.
    bool answer = true;
    QStringList asked;
    QStringList opened;
    QStringList printed;
    QStringList previews;
};
