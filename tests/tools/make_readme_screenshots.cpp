// Renders the window's screens for the README from the vault and database of the current home
// (scripts/readme-screenshots fills them first): the slides, My items, Flags & Summaries.
// Usage: tallywick_readme_screenshots OUTPUT_DIR
#include "design_system/app_fonts.h"
#include "design_system/app_theme.h"
#include "services/notification_service.h"
#include "services/onboarding_service.h"
#include "services/theme_service.h"
#include "ui/app_context.h"
#include "ui/dashboard_screen.h"
#include "ui/main_app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tallywick"));
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (QCoreApplication::arguments().size() != 2) {
        std::fprintf(stderr, "usage: tallywick_readme_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QCoreApplication::arguments().at(1));
    QDir().mkpath(out.path());
    AppFonts::loadBundledFonts();
    NotificationService::instance().initialize();
    ThemeService::instance().initialize();
    AppTheme::apply(ThemeService::instance().isDarkMode());
    AppContext &context = AppContext::processWide();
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
    for (const auto &[route, name] : {std::pair{"my_items", "my-items"}, std::pair{"flags", "flags"}}) {
        dashboard->_handleRouteSelected(QString::fromLatin1(route));
        QTest::qWait(1500);
        ok &= save(window, out, QString::fromLatin1(name));
    }
    return ok ? 0 : 1;
}
