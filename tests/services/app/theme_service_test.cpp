/*
 * Checks ThemeService, which reads the dark-mode flag from its store once when made. toggleTheme
 * flips and saves the flag, and changed is emitted only after the save succeeds. One test uses a
 * real settings file, so the choice carries across service instances; the others use in-memory
 * stores.
 */
#include "services/app/theme_service.h"

#include "base/app_exception.h"
#include "harness/memory_key_value_store.h"
#include "platform/settings_key_value_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Counts reads so that "reads once" is visible.
class CountingStore : public MemoryKeyValueStore {
public:
    // Counts each lookup; reads is mutable because value is const.
    std::optional<QString> value(const QString &key) const override
    {
        ++reads;
        return MemoryKeyValueStore::value(key);
    }
    mutable int reads = 0;
};

TEST(ThemeServiceTest, FirstRunIsLightAndAToggleCarriesOverToTheNextRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // The stored choice is read as the service is made, before anyone can listen.
        ThemeService theme(PrefsService(std::make_shared<SettingsKeyValueStore>(ini)));
        QSignalSpy changed(&theme, &ThemeService::changed);
        EXPECT_FALSE(theme.isDarkMode());
        EXPECT_EQ(changed.count(), 0);

        // Listeners see the new value, and it is already stored when they do.
        bool storedWhenNotified = false;
        QObject::connect(&theme, &ThemeService::changed, &theme, [&] {
            // A new store on the same file reads what is on disk, so this proves the write
            // happened before the signal.
            storedWhenNotified = SettingsKeyValueStore(ini).value(ThemeService::kIsDarkModeKey)
                == std::optional<QString>(QStringLiteral("true"));
            EXPECT_TRUE(theme.isDarkMode());
        });
        theme.toggleTheme();
        EXPECT_TRUE(theme.isDarkMode());
        EXPECT_TRUE(storedWhenNotified);
        EXPECT_EQ(changed.count(), 1);
    }
    ThemeService restarted(PrefsService(std::make_shared<SettingsKeyValueStore>(ini)));
    EXPECT_TRUE(restarted.isDarkMode());
    // Toggling back to light is saved too, so a third instance starts light.
    restarted.toggleTheme();
    ThemeService third(PrefsService(std::make_shared<SettingsKeyValueStore>(ini)));
    EXPECT_FALSE(third.isDarkMode());
}

TEST(ThemeServiceTest, ReadsTheStoreOnlyOnceWhenMade)
{
    auto store = std::make_shared<CountingStore>();
    store->setValue(ThemeService::kIsDarkModeKey, QStringLiteral("true"));
    ThemeService theme {PrefsService(store)};
    QSignalSpy changed(&theme, &ThemeService::changed);
    // A change to the store after construction is not picked up; the service keeps the value it
    // read.
    store->setValue(ThemeService::kIsDarkModeKey, QStringLiteral("false"));
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(theme.isDarkMode());
}

TEST(ThemeServiceTest, FailedWriteThrowsAndDoesNotNotify)
{
    auto store = std::make_shared<MemoryKeyValueStore>();
    ThemeService theme {PrefsService(store)};
    QSignalSpy changed(&theme, &ThemeService::changed);
    store->setFailWrites(true);
    EXPECT_THROW(theme.toggleTheme(), AppException);
    EXPECT_EQ(changed.count(), 0);
    // The flag has flipped in memory even though the save threw.
    EXPECT_TRUE(theme.isDarkMode());
}

} // namespace
