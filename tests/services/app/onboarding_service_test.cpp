/*
 * Covers three parts of onboarding. OnboardingService keeps first-run and walkthrough-completed
 * flags through PrefsService. WalkthroughSteps holds the fixed list of steps and their shared
 * keys. WalkthroughController has a start-up state. The services query the store each time, so
 * instances over one store see each other's writes.
 */
#include "services/app/onboarding_service.h"
#include "services/app/walkthrough_controller.h"
#include "services/app/walkthrough_steps.h"

#include "harness/memory_key_value_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

TEST(OnboardingServiceTest, FlagsStartFalseAndResetSlidesLeavesTheWalkthroughFlag)
{
    auto store = std::make_shared<MemoryKeyValueStore>();
    OnboardingService onboarding {PrefsService(store)};
    EXPECT_FALSE(onboarding.isFirstRunCompleted());
    EXPECT_FALSE(onboarding.isWalkthroughCompleted());

    QSignalSpy changed(&onboarding, &OnboardingService::changed);
    // Each setter returns whether the write succeeded and emits changed.
    EXPECT_TRUE(onboarding.setFirstRunCompleted());
    EXPECT_TRUE(onboarding.setWalkthroughCompleted());
    EXPECT_EQ(changed.count(), 2);

    // Another instance (as the settings page makes) sees and changes the same keys.
    OnboardingService settingsPage {PrefsService(store)};
    EXPECT_TRUE(settingsPage.isFirstRunCompleted());
    // resetSlides removes only the first-run key. The first instance sees the removal at once, but
    // its changed count stays 2, since the other instance did the reset.
    settingsPage.resetSlides();
    EXPECT_FALSE(store->value(OnboardingService::kFirstRunCompletedKey).has_value());
    EXPECT_EQ(store->value(OnboardingService::kWalkthroughCompletedKey), QStringLiteral("true"));
    EXPECT_FALSE(onboarding.isFirstRunCompleted());
    EXPECT_TRUE(onboarding.isWalkthroughCompleted());
    EXPECT_EQ(changed.count(), 2);
}

TEST(OnboardingServiceTest, RejectedWriteIsReportedAndStillNotifies)
{
    auto store = std::make_shared<MemoryKeyValueStore>();
    store->setFailWrites(true);
    OnboardingService onboarding {PrefsService(store)};
    QSignalSpy changed(&onboarding, &OnboardingService::changed);
    // A rejected write returns false and the flag stays unset, yet changed is still emitted.
    EXPECT_FALSE(onboarding.setFirstRunCompleted());
    EXPECT_FALSE(onboarding.isFirstRunCompleted());
    EXPECT_EQ(changed.count(), 1);
}

TEST(WalkthroughStepsTest, EightStepsInOrderWithTheirLabels)
{
    const std::pair<const char *, const char *> expected[] = {
        {"sidebar", "walkthrough_sidebar"},
        {"upload_card", "walkthrough_upload_card"},
        {"file_cards", "walkthrough_file_card"},
        {"date_filter", "walkthrough_date_filter"},
        {"run_audit", "walkthrough_run_audit"},
        {"flags", "walkthrough_first_flag"},
        {"export", "walkthrough_export"},
        {"notifications", "walkthrough_notifications"},
    };
    // Ids and key labels differ in places, such as file_cards against walkthrough_file_card, so
    // both are checked.
    const auto &steps = WalkthroughSteps::steps();
    ASSERT_EQ(steps.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(steps[i].id, QLatin1String(expected[i].first));
        EXPECT_EQ(steps[i].key->label(), QLatin1String(expected[i].second));
    }
    // Steps hold pointers to the same key objects the named accessors return.
    EXPECT_EQ(steps[0].key, &WalkthroughSteps::sidebarKey());
    EXPECT_EQ(steps[7].key, &WalkthroughSteps::notificationBellKey());
}

TEST(WalkthroughStepsTest, GetStepByIdFindsTheIdentityOrNone)
{
    const auto step = WalkthroughSteps::getStepById(QStringLiteral("file_cards"));
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->key, &WalkthroughSteps::fileCardKey());
    // Lookup matches the whole id only; a near miss or an empty id gives none.
    EXPECT_FALSE(WalkthroughSteps::getStepById(QStringLiteral("file_card")).has_value());
    EXPECT_FALSE(WalkthroughSteps::getStepById(QString()).has_value());

    QObject control;
    EXPECT_FALSE(step->key->isAttachedTo(&control));
    // Attaching through the step's key shows through fileCardKey because both are one object;
    // other keys are unaffected.
    step->key->attachTo(&control);
    EXPECT_TRUE(WalkthroughSteps::fileCardKey().isAttachedTo(&control));
    EXPECT_FALSE(WalkthroughSteps::sidebarKey().isAttachedTo(&control));
}

TEST(WalkthroughControllerTest, InitializeLeavesItInactiveAndSilent)
{
    WalkthroughController controller {PrefsService(std::make_shared<MemoryKeyValueStore>())};
    QSignalSpy changed(&controller, &WalkthroughController::changed);
    // initialize leaves the walkthrough inactive and emits nothing.
    controller.initialize();
    EXPECT_FALSE(controller.isActive());
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
