/*
 * Wraps two boolean preference keys: the setters store true and emit changed() even when the store
 * rejected the write, while resetSlides removes its key and emits nothing.
 */
#include "services/app/onboarding_service.h"

OnboardingService::OnboardingService(PrefsService prefs, QObject *parent) : QObject(parent), m_prefs(std::move(prefs))
{
}

bool OnboardingService::isFirstRunCompleted() const
{
    // An absent or non-boolean value reads as not completed.
    return m_prefs.getBool(kFirstRunCompletedKey).value_or(false);
}

bool OnboardingService::setFirstRunCompleted()
{
    const bool stored = m_prefs.setBool(kFirstRunCompletedKey, true);
    Q_EMIT changed();
    return stored;
}

void OnboardingService::resetSlides()
{
    m_prefs.remove(kFirstRunCompletedKey);
}

bool OnboardingService::isWalkthroughCompleted() const
{
    return m_prefs.getBool(kWalkthroughCompletedKey).value_or(false);
}

bool OnboardingService::setWalkthroughCompleted()
{
    const bool stored = m_prefs.setBool(kWalkthroughCompletedKey, true);
    Q_EMIT changed();
    return stored;
}
