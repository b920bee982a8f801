/*
 * Checks SettingsKeyValueStore, a file-backed key-value store. Values written by one instance are
 * read back by a new instance on the same file, and removals persist. Two default-constructed
 * stores share one location. Long or unusual keys and values survive unchanged.
 */
#include "platform/settings_key_value_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(SettingsKeyValueStoreTest, ValuesSurviveANewStoreOnTheSameFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("prefs.json"));
    {
        SettingsKeyValueStore store(ini);
        EXPECT_FALSE(store.value(QStringLiteral("theme_isDarkMode")).has_value());
        EXPECT_TRUE(store.setValue(QStringLiteral("theme_isDarkMode"), QStringLiteral("true")));
        EXPECT_TRUE(store.setValue(QStringLiteral("tesseractPath"), QStringLiteral("/opt/t/tesseract")));
        EXPECT_TRUE(store.remove(QStringLiteral("tesseractPath")));
    }
    // The first store has been destroyed by now, so what this one reads comes from the file; the
    // removed key must stay absent.
    SettingsKeyValueStore again(ini);
    EXPECT_EQ(again.value(QStringLiteral("theme_isDarkMode")), QStringLiteral("true"));
    EXPECT_FALSE(again.value(QStringLiteral("tesseractPath")).has_value());
}

TEST(SettingsKeyValueStoreTest, DefaultStoreLivesInTheUsersConfigHome)
{
    // The test process runs under a temporary XDG_CONFIG_HOME, so this never touches real settings.
    SettingsKeyValueStore store;
    EXPECT_TRUE(store.setValue(QStringLiteral("silentMode"), QStringLiteral("false")));
    EXPECT_EQ(SettingsKeyValueStore().value(QStringLiteral("silentMode")), QStringLiteral("false"));
}

TEST(SettingsKeyValueStoreTest, LongAndUnusualTextsRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    QString big;
    for (int i = 0; i < 2000; ++i)
        big += QStringLiteral("{\"title\":\"Upload \\u00e9 %1\",\"message\":\"line\\nbreak ✅\"},").arg(i);
    const QString odd = QStringLiteral("a=b;c\\d \"quoted\" \n tab\t ⚠️ \u00a0");
    {
        SettingsKeyValueStore store(path);
        ASSERT_TRUE(store.setValue(QStringLiteral("notifications"), big));
        ASSERT_TRUE(store.setValue(QStringLiteral("odd/key with spaces"), odd));
    }
    SettingsKeyValueStore again(path);
    EXPECT_EQ(again.value(QStringLiteral("notifications")), big);
    EXPECT_EQ(again.value(QStringLiteral("odd/key with spaces")), odd);
}
