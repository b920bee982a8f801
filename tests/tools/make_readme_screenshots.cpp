// Renders the window's screens for the README in the vault and database of the current home: the
// slides; then the sample documents uploaded one by one through the window as a person would
// (the confirm dialog of the EOB is one screenshot; a bill's amount is set to what the page asks
// for, as a person confirming it would); My items; the audit run from Findings.
// Usage: tallywick_readme_screenshots OUTPUT_DIR SAMPLE_DIR
#include "sample_documents.h"

#include "database/app_database.h"
#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "platform/system_credential_store.h"
#include "services/app/notification_service.h"
#include "services/app/onboarding_service.h"
#include "services/app/program_services.h"
#include "services/app/theme_service.h"
#include "services/intake/upload_pipeline.h"
#include "services/parsing/confirm_extraction_rules.h"
#include "services/security/keychain_service.h"
#include "services/vault/local_vault_service.h"
#include "ui/findings/flags_content_widget.h"
#include "ui/intake/confirm_extraction_dialog.h"
#include "ui/notifications/app_notice.h"
#include "ui/notifications/notification_toast.h"
#include "ui/shell/app_context.h"
#include "ui/shell/dashboard_screen.h"
#include "ui/shell/main_app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

bool save(QWidget &window, const QDir &out, const QString &name)
{
    QTest::qWait(600); // loads and animations settle
    const QString path = out.filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

/// Waits until no notice or toast covers the window (they time out on their own).
void waitForQuiet(QWidget &window)
{
    waitFor(
        [&] {
            for (QWidget *w : window.findChildren<QWidget *>()) {
                if (w->isVisible() && (qobject_cast<AppNotice *>(w) || qobject_cast<NotificationToast *>(w)))
                    return false;
            }
            return true;
        },
        15000);
}

ConfirmExtractionDialog *openConfirmDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<ConfirmExtractionDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

/// One document through the window's upload flow, confirmed as a person would.
bool upload(DashboardScreen &dashboard, const sample_documents::Document &d, const QString &file, const QDir &out)
{
    const qsizetype before = dashboard.pipeline().allItems().size();
    dashboard._handleFileDrop({file});
    ConfirmExtractionDialog *dialog = nullptr;
    if (!waitFor([&] { return (dialog = openConfirmDialog()) != nullptr; }, 120000)) {
        std::fprintf(stderr, "no confirm dialog for %s\n", qPrintable(file));
        return false;
    }
    bool ok = true;
    if (d.eob) {
        dialog->resize(760, 750);
        ok &= save(*dialog, out, QStringLiteral("confirm"));
    } else {
        dialog->amountField()->setText(ConfirmExtractionRules::amountText(d.amountDueCents));
    }
    dialog->_handleSave();
    ok &= waitFor(
        [&] {
            return !openConfirmDialog() && !dashboard.pipeline().isProcessingDrop()
                && dashboard.pipeline().allItems().size() > before;
        },
        20000);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tallywick"));
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (QCoreApplication::arguments().size() != 3) {
        std::fprintf(stderr, "usage: tallywick_readme_screenshots OUTPUT_DIR SAMPLE_DIR\n");
        return 2;
    }
    const QDir out(QCoreApplication::arguments().at(1));
    const QDir samples(QCoreApplication::arguments().at(2));
    QDir().mkpath(out.path());
    AppFonts::loadBundledFonts();
    // The program's database in the vault, keyed through the credential store, as the program has it.
    ProgramServices services(PrefsService(), SystemCredentialStore::make());
    AppDatabase &database = services.database();
    AppTheme::apply(services.theme().isDarkMode());
    AppContext context(services.theme(), services.notifications(), services.prefs(), &database, &services.keychain());
    bool ok = true;

    {
        // The first run shows the slides.
        context.onboarding().resetSlides();
        MainApp window(context);
        window.resize(1280, 820);
        window.show();
        ok &= waitFor([&] { return window.state() == MainApp::State::onboarding; }, 5000);
        ok &= save(window, out, QStringLiteral("slides"));
    }

    context.onboarding().setFirstRunCompleted();
    MainApp window(context);
    window.resize(1280, 820);
    window.show();
    ok &= waitFor([&] { return window.state() == MainApp::State::dashboard; }, 5000);
    DashboardScreen *dashboard = window.dashboard();
    dashboard->_handleRouteSelected(QStringLiteral("my_items"));
    for (const sample_documents::Document &d : sample_documents::all())
        ok &= upload(*dashboard, d, samples.filePath(d.fileName), out);
    // The list shows each document's chips, provider and amount; the notices of the uploads go first.
    dashboard->_toggleView();
    waitForQuiet(window);
    ok &= save(window, out, QStringLiteral("my-items"));

    dashboard->_handleRouteSelected(QStringLiteral("flags"));
    auto *flags = qobject_cast<FlagsContentWidget *>(dashboard->currentSection());
    if (!flags) {
        std::fprintf(stderr, "no findings view\n");
        return 1;
    }
    ok &= waitFor([&] { return !flags->isLoading(); }, 10000);
    flags->_runAudit();
    ok &= waitFor([&] { return flags->showSummaryPanel() && !flags->isRunningAudit() && !flags->isLoading(); }, 60000);
    // The findings as a person finds them on coming back: the list without the run's log.
    dashboard->_handleRouteSelected(QStringLiteral("my_items"));
    dashboard->_handleRouteSelected(QStringLiteral("flags"));
    flags = qobject_cast<FlagsContentWidget *>(dashboard->currentSection());
    ok &= flags && waitFor([&] { return !flags->isLoading(); }, 10000);
    waitForQuiet(window);
    ok &= save(window, out, QStringLiteral("flags"));
    return ok ? 0 : 1;
}
