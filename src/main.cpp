// Tallywick: the desktop program. Runs the start-up sequence, then opens the window.
#include "base/app_exception.h"
#include "base/debug_log.h"
#include "design_system/app_fonts.h"
#include "design_system/app_logo.h"
#include "design_system/app_theme.h"
#include "platform/local_time_rules.h"
#include "platform/system_credential_store.h"
#include "services/app/program_services.h"
#include "services/ocr/tesseract_bundler.h"
#include "services/vault/stale_temp_folders.h"
#include "ui/settings/missing_key_dialog.h"
#include "ui/shell/app_context.h"
#include "ui/shell/launch_files.h"
#include "ui/shell/main_app.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

/// Opens the database with "SELECT 1" and logs the outcome; a failure is logged and the program
/// goes on. Runs after the first frame: the credential store may take its time to answer.
QCoro::Task<bool> openDatabase(AppDatabase &database)
{
    QString error;
    try {
        auto probe = database.run([](SqlConnection &conn) { return conn.scalar(QStringLiteral("SELECT 1")); });
        co_await probe;
    } catch (...) {
        error = exceptionDisplayText(std::current_exception());
    }
    if (error.isEmpty())
        DebugLog::write(QStringLiteral("✅ Database initialized successfully"));
    else
        DebugLog::write(QStringLiteral("⚠️ Database initialization error: ") + error);
    co_return error.isEmpty();
}

/// Opens the database; when a database exists but the keyring holds no key for it, offers the
/// way back (its recovery code, or a backup restored into an empty folder) over the window.
QCoro::Task<void> openDatabaseOrOfferRecovery(
    QPointer<MainApp> window, const AppContext &context, ProgramServices &services)
{
    auto opening = openDatabase(services.database());
    if (co_await opening)
        co_return;
    auto looking = services.keychain().lookUpDbKey();
    const KeychainService::Lookup key = co_await looking;
    if (!window)
        co_return;
    const QFileInfo database(services.database().databasePath());
    if (key.result != DbKeyLookup::NotFound || !database.isFile() || database.size() == 0)
        co_return;
    auto *dialog = new MissingKeyDialog(context, database.filePath(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QCoro::Task<void> extractTesseractInBackground()
{
    try {
        const TesseractBundler bundler;
        co_await bundler.extractTesseract();
        DebugLog::write(QStringLiteral("✅ Tesseract extraction completed in background"));
    } catch (...) {
        DebugLog::write(
            QStringLiteral("⚠️ Tesseract extraction failed: ") + exceptionDisplayText(std::current_exception()));
    }
}

/// With TALLYWICK_EXIT_AFTER_FIRST_PAINT set, prints the wall-clock time of the dashboard's first
/// painted frame (microseconds since 1970) and quits; the start-up benchmark reads it.
class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("dashboardScreen")) {
            m_done = true;
            QTimer::singleShot(0, this, [] {
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
                std::printf("first_paint_epoch_us=%lld\n", static_cast<long long>(us));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

// --help and --version answer on the terminal before any window or service exists.
std::optional<int> answerInfoOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::fputs("Usage: tallywick [FILE...]\n\n"
                       "Opens the Tallywick window, in which a patient checks medical bills for errors.\n"
                       "Each FILE (PDF, PNG, JPEG, TIFF or BMP) is uploaded as if dropped onto the window.\n\n"
                       "Options:\n"
                       "  -h, --help  Show this help.\n"
                       "  --version   Show the version.\n\n"
                       "The same vault from a terminal: tallywick-cli --help. Manual: man tallywick.\n",
                stdout);
            return 0;
        }
        if (arg == "--version") {
            std::fputs("tallywick " TALLYWICK_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> answered = answerInfoOption(argc, argv))
        return *answered;
    LocalTimeRules::readOnce();
    // 1. The toolkit first, so that preferences, secure storage and files can be used.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tallywick"));
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tallywick"));
    // Ties the windows to the installed desktop entry (its icon and name in task switchers).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tallywick.Tallywick"));
    QApplication::setWindowIcon(AppLogo::applicationIcon());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppFonts::loadBundledFonts();

    // 2. and 3. The program's services, alive until the window has gone: the database in the
    // vault, keyed through the system's credential store, the stored notifications and the stored
    // theme choice (both read as the services are made), so a dark theme is in force on the very
    // first frame.
    ProgramServices services(PrefsService(), SystemCredentialStore::make());
    AppDatabase &database = services.database();
    AppTheme::apply(services.theme().isDarkMode());

    // Rendered pages left in the temporary folder by a run that was killed.
    StaleTempFolders::sweep();

    // 4. The window, shown before anything waits on the credential store or the disk.
    FirstPaintProbe probe;
    if (!qEnvironmentVariableIsEmpty("TALLYWICK_EXIT_AFTER_FIRST_PAINT"))
        app.installEventFilter(&probe);
    AppContext context(services.theme(), services.notifications(), services.prefs(), &database, &services.keychain());
    MainApp window(context);
    window.resize(1280, 820);
    window.show();
    // Keyboard users start typing at once, also where no window manager hands out focus.
    window.activateWindow();
    // Files the program was opened with ("Open With" in a file manager) go in as a drop would.
    LaunchFiles::openWhenReady(window, LaunchFiles::fromArguments(QApplication::arguments().mid(1)));

    // 5. Once the event loop runs: open the database (statements made meanwhile wait for it) and
    // unpack the shipped Tesseract files; nothing waits for either.
    QTimer::singleShot(0, &window, [&window, &context, &services] {
        openDatabaseOrOfferRecovery(&window, context, services);
        extractTesseractInBackground();
    });
    return app.exec();
}
