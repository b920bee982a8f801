// Test entry point: every test process runs with its own temporary home, so preferences, the
// vault and caches never touch the user's real files, and with an offscreen Qt platform.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#ifdef TALLYWICK_WIDGET_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <cstdlib>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray homePath = QFile::encodeName(home.path());
    qputenv("HOME", homePath);
    qputenv("XDG_CONFIG_HOME", homePath + "/.config");
    qputenv("XDG_DATA_HOME", homePath + "/.local/share");
    qputenv("XDG_CACHE_HOME", homePath + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", homePath + "/Documents");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir(home.path()).mkpath(QStringLiteral("Documents"));

    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("Tallywick"));
    TestApplication::setApplicationName(QStringLiteral("Tallywick"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
